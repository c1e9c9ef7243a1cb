#pragma once
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

namespace testsupport {

// Runs the event loop until cond holds; false when the cap passes first.
// The cap only guards against a hang; tests never wait on it for a result.
bool runUntil(const std::function<bool()>& cond, int capMs = 15000);

// Writes text to dir/name, creating folders.
void writeFile(const QString& path, const QByteArray& text);

// Points the data directory at a fresh temporary folder and the bundle at
// another, reloading user defaults.
class TempDirsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString dataDir() const { return data_.path(); }
    QString bundleDir() const { return bundle_.path(); }

private:
    QTemporaryDir data_;
    QTemporaryDir bundle_;
};

}  // namespace testsupport
