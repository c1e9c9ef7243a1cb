#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "TestSupport.h"

#include <QFile>
#include <QSettings>
#include <thread>
#include <vector>

using platform::UserDefaults;

namespace {

class UserDefaultsTest : public testsupport::TempDirsTest {
protected:
    UserDefaults& store() { return UserDefaults::standard(); }
    // What another process would read from the file right now.
    std::optional<QString> onDisk(const QString& key) {
        QSettings file(platform::Paths::preferencesFile(), QSettings::IniFormat);
        if (!file.contains(key))
            return std::nullopt;
        return file.value(key).toString();
    }
};

}  // namespace

TEST_F(UserDefaultsTest, AbsentIsNotEmpty) {
    EXPECT_FALSE(store().contains("LOGIN_USER_KEY"));
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), std::nullopt);
    EXPECT_EQ(store().stringOr("LOGIN_USER_KEY", "fallback"), "fallback");
    store().setString("LOGIN_USER_KEY", "");
    EXPECT_TRUE(store().contains("LOGIN_USER_KEY"));
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), QString(""));
    store().remove("LOGIN_USER_KEY");
    EXPECT_EQ(store().string("LOGIN_USER_KEY"), std::nullopt);
}

TEST_F(UserDefaultsTest, TypedValuesSurviveAReload) {
    const QString texts[] = {"", "13800138000", QString::fromUtf8("余额:12.5元"), "@ByteArray(x)",
                             "a=b;c", "  spaced  ", "line\nbreak", "true"};
    int i = 0;
    for (const QString& text : texts)
        store().setString(QString("text%1").arg(i++), text);
    store().setString("key with/slash and 中文", "v");
    store().setInteger("jietingImagecount", 3);
    store().setInteger("negative", -9000000000LL);
    store().setBool("isRecMsg", true);
    store().setBool("off", false);
    store().setData("launchData", QByteArray("\x89PNG\x00\x01", 6));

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
    EXPECT_EQ(store().data("text1"), std::nullopt);
    EXPECT_EQ(store().string("launchData"), std::nullopt);
    EXPECT_EQ(store().integer("text2"), std::nullopt);
    EXPECT_EQ(store().boolean("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, TextFlagsReadAsBooleans) {
    const std::pair<QString, bool> cases[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"1", true}, {"2", true},
        {"NO", false}, {"0", false}, {"", false}, {"false", false}, {"maybe", false}};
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
    EXPECT_EQ(onDisk("PhoneName"), std::nullopt);
    EXPECT_EQ(onDisk("isRecMsg"), QString("true"));
    store().setString("bendiquhao", "010");
    EXPECT_EQ(onDisk("PhoneName"), QString::fromUtf8("张三"));
}

TEST_F(UserDefaultsTest, TheFileIsOwnerOnly) {
    store().setString("LOGIN_USER_KEY", "13800138000");
    QFile file(platform::Paths::preferencesFile());
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(UserDefaultsTest, WritesFromSeveralThreadsAllLand) {
    constexpr int kThreads = 6;
    constexpr int kWrites = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kWrites; ++i) {
                store().setString(QString("k%1_%2").arg(t).arg(i), QString::number(i));
                store().string(QString("k%1_%2").arg((t + 1) % kThreads).arg(i));
            }
        });
    for (auto& th : threads)
        th.join();
    store().reload();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(store().string(QString("k%1_%2").arg(t).arg(i)), QString::number(i));
}
