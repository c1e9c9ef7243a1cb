#pragma once
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace test_support {

// A copy of the built application bundle and an empty data folder, both
// temporary, so a test can point the bundle's addresses at its own servers.
class TestBundle {
public:
    TestBundle();

    // Makes this bundle and data folder the ones the process reads, and
    // reloads the user defaults from the (empty) data folder.
    void install() const;

    QString bundleDir() const { return bundle_.path(); }
    QString dataDir() const { return data_.path(); }
    QString bundlePath(const QString& name) const { return bundle_.filePath(name); }

    QVariantMap readPlist(const QString& file) const;
    void setSoft(const QString& key, const QString& value) const { setIn("soft.plist", key, value); }
    void setDeploy(const QString& key, const QString& value) const { setIn("deploy.plist", key, value); }
    // Replaces a text in both configuration files (e.g. one loopback address by another).
    void replaceInConfiguration(const QByteArray& from, const QByteArray& to) const;

private:
    void setIn(const QString& file, const QString& key, const QString& value) const;

    QTemporaryDir bundle_;
    QTemporaryDir data_;
};

}  // namespace test_support

using test_support::TestBundle;
