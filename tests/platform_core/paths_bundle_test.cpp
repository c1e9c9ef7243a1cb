/*
 * Tests how Bundle reads keys from the property lists in the bundle folder, and how Paths resolves
 * resources, data folders and command-line directories. The TempDirsTest fixture supplies
 * bundleDir() and dataDir(). Bundle lookups return std::optional and give nullopt for a missing
 * key, a missing file or an unreadable file, while version() gives an empty string. The files are
 * read at each call rather than cached, as the rewrite check shows.
 */
#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <vector>

using platform::Bundle;
using platform::Paths;

namespace {

class PathsBundle : public testsupport::TempDirsTest {};

// The Chinese name checks that the UTF-8 text is decoded into the same QString.
const QByteArray kSoft =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
    "<key>soft-id</key><string>7788</string>"
    "<key>soft-name</key><string>测试电话</string>"
    "</dict></plist>";

}  // namespace

TEST_F(PathsBundle, ReadsTheBundlePropertyListsAtEachUse) {
    testsupport::writeFile(bundleDir() + "/soft.plist", kSoft);
    testsupport::writeFile(bundleDir() + "/deploy.plist",
                           "<plist><dict><key>sign-key-3</key><string>abc</string></dict></plist>");
    testsupport::writeFile(bundleDir() + "/Info.plist",
                           "<plist><dict><key>CFBundleVersion</key><string>2.3.4</string>"
                           "<key>CFBundleIdentifier</key><string>com.example.phone</string></dict></plist>");

    EXPECT_EQ(Bundle::soft("soft-id"), QString("7788"));
    EXPECT_EQ(Bundle::soft("soft-name"), QString::fromUtf8("测试电话"));
    EXPECT_EQ(Bundle::soft("soft-ad-url"), std::nullopt);
    EXPECT_EQ(Bundle::deploy("sign-key-3"), QString("abc"));
    EXPECT_EQ(Bundle::version(), "2.3.4");
    EXPECT_EQ(Bundle::identifier(), "com.example.phone");

    // Opened at each use: a changed file is seen at once.
    testsupport::writeFile(bundleDir() + "/soft.plist",
                           "<plist><dict><key>soft-id</key><string>9</string></dict></plist>");
    // The rewritten file is seen without any reload call, so the value is not cached between
    // lookups.
    EXPECT_EQ(Bundle::soft("soft-id"), QString("9"));
}

TEST_F(PathsBundle, MissingFilesGiveAbsentValues) {
    EXPECT_EQ(Bundle::soft("soft-id"), std::nullopt);
    EXPECT_EQ(Bundle::deploy("sign-key-3"), std::nullopt);
    EXPECT_EQ(Bundle::version(), "");
    // A file that does not parse is treated like a missing one.
    testsupport::writeFile(bundleDir() + "/soft.plist", "garbage");
    EXPECT_EQ(Bundle::soft("soft-id"), std::nullopt);
}

TEST_F(PathsBundle, ResourcePathsStayInsideTheBundle) {
    testsupport::writeFile(bundleDir() + "/result.txt", "");
    testsupport::writeFile(dataDir() + "/secret.txt", "x");
    EXPECT_EQ(Paths::pathForResource("result", "txt"), bundleDir() + "/result.txt");
    EXPECT_EQ(Paths::pathForResource("missing", "txt"), "");
    // secret.txt really exists in the data folder, so an empty result shows that ".." in either
    // the name or the extension is refused rather than resolved. An empty name and type also give
    // "".
    EXPECT_EQ(Paths::pathForResource("../secret", "txt"), "");
    EXPECT_EQ(Paths::pathForResource("result", "txt/../x"), "");
    EXPECT_EQ(Paths::pathForResource("", ""), "");
}

TEST_F(PathsBundle, DataFoldersFollowTheDataDirectory) {
    EXPECT_EQ(Paths::documentsDir(), dataDir() + "/Documents");
    EXPECT_EQ(Paths::preferencesFile(), dataDir() + "/Preferences/defaults.dat");
}

TEST(PathsOptions, CommandLineOptionsMoveBothDirectories) {
    struct Case {
        std::vector<std::string> args;
        QString bundle;
        QString data;
    };
    // In the third case there is no bundle option and "--other" is ignored. The bundle folder then
    // falls back to PHONE_BUNDLE_DIR while the data folder still comes from "--data".
    const Case cases[] = {
        {{"app", "--bundle", "/tmp/b1", "--data", "/tmp/d1"}, "/tmp/b1", "/tmp/d1"},
        {{"app", "--bundle=/tmp/b2", "--data=/tmp/d2"}, "/tmp/b2", "/tmp/d2"},
        {{"app", "--other", "--data", "/tmp/d3"}, "", "/tmp/d3"},
    };
    // The environment is process-wide, so the old value is saved and put back after the loop.
    const QByteArray savedEnv = qgetenv("PHONE_BUNDLE_DIR");
    for (const Case& c : cases) {
        // Both folders are cleared before each case, so a value left by the previous case cannot
        // satisfy this case's expectation.
        Paths::setBundleDir({});
        Paths::setDataDir({});
        qputenv("PHONE_BUNDLE_DIR", "/tmp/from-env");
        std::vector<char*> argv;
        // Copied so that argv can hold mutable char* pointers. `storage` must outlive the
        // initFromArguments call.
        std::vector<std::string> storage = c.args;
        for (auto& s : storage) argv.push_back(s.data());
        Paths::initFromArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(Paths::bundleDir(), c.bundle.isEmpty() ? QString("/tmp/from-env") : c.bundle);
        EXPECT_EQ(Paths::dataDir(), c.data);
    }
    Paths::setBundleDir({});
    Paths::setDataDir({});
    qputenv("PHONE_BUNDLE_DIR", savedEnv);
}
