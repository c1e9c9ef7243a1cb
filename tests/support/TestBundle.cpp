#include "tests/support/TestBundle.h"

#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace test_support {

TestBundle::TestBundle() {
    // The environment names the bundle when the test runs elsewhere than it was built.
    const QString fromEnvironment = qEnvironmentVariable("PHONE_BUNDLE_DIR");
    const QDir built(fromEnvironment.isEmpty() ? QString::fromUtf8(PHONE_BUNDLE_DIR) : fromEnvironment);
    for (const QString& name : built.entryList(QDir::Files)) QFile::copy(built.filePath(name), bundle_.filePath(name));
}

void TestBundle::install() const {
    platform::Paths::setBundleDir(bundle_.path());
    platform::Paths::setDataDir(data_.path());
    platform::UserDefaults::standard().reload();
}

QVariantMap TestBundle::readPlist(const QString& file) const {
    return platform::PropertyList::readFile(bundle_.filePath(file)).toMap();
}

void TestBundle::setIn(const QString& file, const QString& key, const QString& value) const {
    QVariantMap map = readPlist(file);
    map.insert(key, value);
    platform::PropertyList::writeFileAtomically(bundle_.filePath(file), map);
}

void TestBundle::replaceInConfiguration(const QByteArray& from, const QByteArray& to) const {
    for (const char* name : {"soft.plist", "deploy.plist"}) {
        QFile plist(bundle_.filePath(QString::fromLatin1(name)));
        if (!plist.open(QIODevice::ReadOnly)) continue;
        QByteArray text = plist.readAll();
        plist.close();
        text.replace(from, to);
        if (plist.open(QIODevice::WriteOnly | QIODevice::Truncate)) plist.write(text);
    }
}

}  // namespace test_support
