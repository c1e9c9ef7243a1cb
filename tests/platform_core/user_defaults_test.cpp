/*
 * Tests UserDefaults::standard(), a key-value store kept in memory and saved to
 * Paths::preferencesFile(). Its typed getters return std::optional: nullopt for an absent key or
 * an unusable type, while stored text is converted when it is read as an integer or boolean. Each
 * write synchronizes the whole file, except a write to "PhoneName", and syncCount() counts these
 * saves. reload() reads the file again, so tests use it to check the saved form rather than
 * memory. A damaged file gives an empty store, and an older defaults.ini next to the file is taken
 * over while the new file is absent.
 */
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <thread>
#include <vector>

using platform::UserDefaults;

namespace {

class UserDefaultsTest : public testsupport::TempDirsTest {
protected:
    // Every test goes through the same shared instance. That is why the tests use reload() to see
    // the file's contents.
    UserDefaults& store() { return UserDefaults::standard(); }
    // What another process would read from the file right now.
    std::optional<QString> onDisk(const QString& key) {
        const QVariantMap file = UserDefaults::readFile(platform::Paths::preferencesFile());
        if (!file.contains(key)) return std::nullopt;
        return file.value(key).toString();
    }
};

}  // namespace

TEST_F(UserDefaultsTest, AbsentIsNotEmpty) {
    EXPECT_FALSE(store().contains("LOGIN_USER_KEY"));
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), std::nullopt);
    EXPECT_EQ(store().stringOr("LOGIN_USER_KEY", "fallback"), "fallback");
    // Storing "" makes the key present, so contains and string tell an empty value apart from no
    // value.
    store().setString("LOGIN_USER_KEY", "");
    EXPECT_TRUE(store().contains("LOGIN_USER_KEY"));
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), QString(""));
    store().remove("LOGIN_USER_KEY");
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), std::nullopt);
}

TEST_F(UserDefaultsTest, TypedValuesSurviveAReload) {
    // These texts could be misread by an INI-style writer: QSettings' @ByteArray marker,
    // separators, leading and trailing spaces, line breaks, tabs and control characters, quotes,
    // comment and section markers, and a backslash. Each must come back unchanged.
    const QString texts[] = {"",
                             "13800138000",
                             QString::fromUtf8("余额:12.5元"),
                             "@ByteArray(x)",
                             "a=b;c",
                             "  spaced  ",
                             "line\nbreak",
                             "true",
                             "a, b",
                             "x,y",
                             "cr\r\nlf",
                             "tab\tand\x01control",
                             "\"quoted\"",
                             "#hash",
                             "[section]",
                             "\\back"};
    int i = 0;
    for (const QString& text : texts) store().setString(QString("text%1").arg(i++), text);
    store().setString("key with/slash and 中文", "v");
    store().setInteger("jietingImagecount", 3);
    // Lies below the 32-bit range, so the integer path must keep 64 bits.
    store().setInteger("negative", -9000000000LL);
    store().setBool("isRecMsg", true);
    store().setBool("off", false);
    store().setData("launchData", QByteArray("\x89PNG\x00\x01", 6));

    // Drops what is in memory and reads the file again, so every check below tests what was saved.
    store().reload();
    i = 0;
    for (const QString& text : texts) {
        const QString key = QString("text%1").arg(i++);
        EXPECT_EQ(store().string(key), text) << key.toStdString();
    }
    EXPECT_EQ(store().string("key with/slash and 中文"), QString("v"));
    EXPECT_EQ(store().integer("jietingImagecount"), 3);
    EXPECT_EQ(store().integer("negative"), -9000000000LL);
    EXPECT_EQ(store().boolean("isRecMsg"), true);
    EXPECT_EQ(store().boolean("off"), false);
    EXPECT_EQ(store().data("launchData"), QByteArray("\x89PNG\x00\x01", 6));
    // Mismatched reads give nullopt: bytes asked of a string, a string asked of bytes, an integer
    // from "余额:12.5元", and any getter on a missing key.
    EXPECT_EQ(store().data("text1"), std::nullopt);
    EXPECT_EQ(store().string("launchData"), std::nullopt);
    EXPECT_EQ(store().integer("text2"), std::nullopt);
    EXPECT_EQ(store().boolean("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, TextsReadAsIntegers) {
    // Text is trimmed and fractions are cut toward zero ("12.9" gives 12, "-0.5" gives 0). Empty
    // text, words, inf, nan and values outside the 64-bit range give nullopt.
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {"3", 3},
        {" 42 ", 42},
        {"-7", -7},
        {"12.9", 12},
        {"-0.5", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1e30", std::nullopt},
        {"-1e30", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        store().setString("rate", text);
        EXPECT_EQ(store().integer("rate"), expected) << text.toStdString();
    }
}

TEST_F(UserDefaultsTest, TextFlagsReadAsBooleans) {
    // YES, yes, true and nonzero numbers give true. Any other present text, including "" and
    // "maybe", gives an engaged false rather than nullopt.
    const std::pair<QString, bool> cases[] = {{"YES", true},    {"yes", true},   {"true", true}, {"1", true},
                                              {"2", true},      {"NO", false},   {"0", false},   {"", false},
                                              {"false", false}, {"maybe", false}};
    for (const auto& [text, expected] : cases) {
        store().setString("swithState", text);
        EXPECT_EQ(store().boolean("swithState"), expected) << text.toStdString();
    }
}

TEST_F(UserDefaultsTest, EveryWriteSynchronizesExceptPhoneName) {
    struct Case {
        const char* what;
        std::function<void()> write;
        int syncs;
    };
    // Each write kind costs exactly one synchronize. Only "PhoneName" is held in memory, with zero
    // saves.
    const Case cases[] = {
        {"text", [&] { store().setString("money", "12.5"); }, 1},
        {"integer", [&] { store().setInteger("jietingImagecount", 2); }, 1},
        {"boolean", [&] { store().setBool("isRecMsg", true); }, 1},
        {"data", [&] { store().setData("launchData", "x"); }, 1},
        {"removal", [&] { store().remove("money"); }, 1},
        {"PhoneName", [&] { store().setString("PhoneName", QString::fromUtf8("张三")); }, 0},
    };
    for (const Case& c : cases) {
        const int before = store().syncCount();
        c.write();
        EXPECT_EQ(store().syncCount() - before, c.syncs) << c.what;
    }
    // The unsynchronised name is readable at once but reaches the file only
    // with the next synchronize.
    EXPECT_EQ(store().string("PhoneName"), QString::fromUtf8("张三"));
    // "isRecMsg" already reached the file, but "PhoneName" did not. The next saving write
    // ("bendiquhao") carries "PhoneName" to disk with it.
    EXPECT_EQ(onDisk("PhoneName"), std::nullopt);
    EXPECT_EQ(onDisk("isRecMsg"), QString("true"));
    store().setString("bendiquhao", "010");
    EXPECT_EQ(onDisk("PhoneName"), QString::fromUtf8("张三"));
}

TEST_F(UserDefaultsTest, TheFileIsOwnerOnly) {
    store().setString("LOGIN_USER_KEY", "13800138000");
    QFile file(platform::Paths::preferencesFile());
    ASSERT_TRUE(file.exists());
    // The user bits, which describe the current user's access, are masked out. What remains must
    // be exactly owner read and write, with nothing for group or others.
    EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(UserDefaultsTest, WritesFromSeveralThreadsAllLand) {
    constexpr int kThreads = 6;
    constexpr int kWrites = 40;
    std::vector<std::thread> threads;
    // Six threads each write their own 40 keys while reading a neighbour's keys. After reload, all
    // 240 values must be on disk, so no save may overwrite another thread's write.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kWrites; ++i) {
                store().setString(QString("k%1_%2").arg(t).arg(i), QString::number(i));
                store().string(QString("k%1_%2").arg((t + 1) % kThreads).arg(i));
            }
        });
    for (auto& th : threads) th.join();
    store().reload();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(store().string(QString("k%1_%2").arg(t).arg(i)), QString::number(i));
}

TEST_F(UserDefaultsTest, EachSynchronizeReplacesTheFileWhole) {
    // Makes 20 keys of 200 characters plus 64 KiB of data, then removes k3. That leaves 19 texts
    // and launchData, 20 entries in all.
    for (int i = 0; i < 20; ++i) store().setString(QString("k%1").arg(i), QString(200, QChar('a' + i)));
    store().setData("launchData", QByteArray(64 * 1024, '\x7f'));
    store().remove("k3");
    // Nothing but the store itself is left in its folder.
    const QDir folder = QFileInfo(platform::Paths::preferencesFile()).dir();
    // Only the store's own file may remain, so each save leaves no temporary or backup file
    // behind, hidden or not.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(platform::Paths::preferencesFile()).fileName()});
    const QVariantMap file = UserDefaults::readFile(platform::Paths::preferencesFile());
    EXPECT_EQ(file.size(), 20);
    EXPECT_FALSE(file.contains("k3"));
    EXPECT_EQ(file.value("k19").toString(), QString(200, QChar('a' + 19)));
    EXPECT_EQ(file.value("launchData").toByteArray().size(), 64 * 1024);
}

TEST_F(UserDefaultsTest, ADamagedFileStartsAnEmptyStoreThatWritesWork) {
    store().setString("LOGIN_USER_KEY", "13800138000");
    store().setString("money", "12.5");
    QFile file(platform::Paths::preferencesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Four kinds of damage: an empty file, a file cut short by 7 bytes, INI text, and bytes of
    // 0xff. Each must reload as empty and still accept a write that survives a further reload.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 7)},
        {"not ours", QByteArray("[General]\nmoney=1\n")},
        {"garbage", QByteArray(300, '\xff')},
    };
    for (const auto& [what, bytes] : cases) {
        testsupport::writeFile(platform::Paths::preferencesFile(), bytes);
        store().reload();
        EXPECT_EQ(store().string("LOGIN_USER_KEY"), std::nullopt) << what;
        store().setString("bendiquhao", "010");
        store().reload();
        EXPECT_EQ(store().string("bendiquhao"), QString("010")) << what;
    }
}

TEST_F(UserDefaultsTest, AnOlderIniStoreIsTakenOver) {
    // The old store sits in the same folder as defaults.ini. The inner scope makes QSettings write
    // the file before the store reloads.
    const QString oldPath = QFileInfo(platform::Paths::preferencesFile()).absolutePath() + "/defaults.ini";
    {
        QDir().mkpath(QFileInfo(oldPath).absolutePath());
        QSettings old(oldPath, QSettings::IniFormat);
        old.setValue("LOGIN_USER_KEY", "13800138000");
        old.setValue("tuijianContent", QString::fromUtf8("快来用, 好用"));
    }
    store().reload();
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), QString("13800138000"));
    // The comma in this value must not split it into a list when the INI is taken over.
    EXPECT_EQ(store().string("tuijianContent"), QString::fromUtf8("快来用, 好用"));
    // Once the new file exists it alone counts.
    store().remove("LOGIN_USER_KEY");
    store().reload();
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), std::nullopt);
}
