// The main tab screen's start-up jobs on their own, no window: each on a
// service context the test builds (its own settings store, clock and log)
// and the local service on loopback.
#include "localservice/http/Md5.h"
#include "platform/ui/ProgressOverlay.h"
#include "shell/tabs/EditableDatabase.h"
#include "shell/tabs/FirstUseIndex.h"
#include "shell/tabs/MainTabsStartup.h"

#include <QFileInfo>

#include "TabsPlace.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(MainTabsStartupTest, AsksTheServiceWithTheContextsSubscriberAndStoresWhatItAnswers) {
    TabsPlace place;
    place.settings().setString("multiAgent", "3");
    place.setLocalTime(8, 30);  // an hour for notices
    place.service.scriptAlways("/update/check.php", localservice::Reply::xml("<root><code>1</code></root>"));
    place.service.scriptNext("/ad/getad.php", localservice::Reply::xml("<root><ret><code>0</code><adtotal>1</adtotal>"
                                                                       "<url0>pic/a.png</url0></ret></root>"));
    MainTabsStartup startup(place.uses());
    QString sipphone;
    startup.start(nullptr, [&](const QString& user) { sipphone = user; });
    ASSERT_TRUE(waitedFor("the four start-up exchanges to be answered", [&] { return !startup.hasPendingRequests(); }));

    // The direct-dial server was asked for the context's subscriber and
    // handed the account on; the engine started with it.
    const auto account = place.sipapi.lastRequestTo("/sipapi/sipapi.php");
    ASSERT_TRUE(account);
    EXPECT_NE(account->body.find("\"phone\":\"13800138000\""), std::string::npos) << account->body;
    EXPECT_EQ(sipphone, QStringLiteral("13800138000"));
    EXPECT_EQ(place.settings().string("DirectDial"), QStringLiteral("1"));
    EXPECT_EQ(place.engine.calls.back(), "start");

    // The answer-screen pictures went into the context's settings.
    EXPECT_EQ(place.settings().integer("jietingImagecount"), 1);
    EXPECT_EQ(place.settings().string("callStr0"),
              "http://" + QString::fromStdString(place.address) + ":8008/pic/a.png");

    // The notice request carries the context's values and was signed right
    // (the demo server refuses a bad signature).
    const auto notice = place.service.lastRequestTo("/api/user2.0/getmsg.php");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->fieldOr("mobile"), "13800138000");
    EXPECT_EQ(notice->fieldOr("multiAgent"), "3");
    EXPECT_EQ(notice->fieldOr("apn"), "WIFI");
    EXPECT_EQ(place.service.requestsTo("/update/check.php").size(), 1u);

    // Each exchange left its line in the context's log.
    const QStringList log = place.services.logLines();
    for (const char* line :
         {"======获取系统公告信息=====", "=====请求接听界面广告数据====", "======软件自动更新检查====="})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

// The process's first account starts the engine; a later screen's account
// starts it only when the engine asked for a restart.
TEST(MainTabsStartupTest, TheEngineStartsForTheFirstAccountAndThenOnlyOnARestart) {
    TabsPlace place;
    struct Round {
        bool restartRequested;
        long starts;
    };
    for (const Round& round : {Round{false, 1}, Round{false, 0}, Round{true, 1}}) {
        place.engine.calls.clear();
        place.restartRequested = round.restartRequested;
        MainTabsStartup startup(place.uses());
        startup.start(nullptr, {});
        ASSERT_TRUE(waitedFor("the start-up exchanges", [&] { return !startup.hasPendingRequests(); }));
        EXPECT_EQ(std::count(place.engine.calls.begin(), place.engine.calls.end(), "start"), round.starts)
            << "restart asked: " << round.restartRequested;
        EXPECT_EQ(place.settings().string("DirectDial"), QStringLiteral("1"));
    }
}

TEST(EditableDatabaseTest, CopiesTheBundlesDatabaseOnceAndSaysSoInTheLog) {
    struct Case {
        const char* what;
        bool targetThere;
        bool bundleThere;
        EditableDatabase::Copy copy;
        bool fileAfter;
        const char* failureLine;
    };
    const Case cases[] = {
        {"first use", false, true, EditableDatabase::Copy::Copied, true, nullptr},
        {"later start", true, true, EditableDatabase::Copy::Existed, true, nullptr},
        {"bundle without a database", false, false, EditableDatabase::Copy::Failed, false, "创建数据库失败==="},
    };
    for (const Case& c : cases) {
        TestServiceContext context;
        QTemporaryDir folder;
        const QString bundleFile = folder.filePath("bundle/main_db.sqlite");
        const QString target = folder.filePath("data/Documents/main_db.sqlite");
        QDir().mkpath(folder.filePath("bundle"));
        if (c.bundleThere) QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), bundleFile);
        if (c.targetThere) {
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write("kept");
        }
        const EditableDatabase database(target, bundleFile, context);
        EXPECT_EQ(database.createIfNeeded(), c.copy) << c.what;
        EXPECT_EQ(QFile::exists(target), c.fileAfter) << c.what;
        EXPECT_FALSE(QFile::exists(target + ".partial")) << c.what;
        if (c.copy == EditableDatabase::Copy::Copied) {
            EXPECT_EQ(contents(target), contents(bundleFile)) << c.what;
            EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << c.what;
        }
        if (c.copy == EditableDatabase::Copy::Existed) {
            EXPECT_EQ(contents(target), "kept") << c.what;
        }
        const QStringList log = context.logLines();
        EXPECT_TRUE(log.contains("创建数据库===" + target)) << c.what;
        EXPECT_EQ(log.contains(QString::fromUtf8(c.failureLine ? c.failureLine : "") + target),
                  c.failureLine != nullptr)
            << c.what;
    }
}

TEST(FirstUseIndexTest, FirstUseBuildsTheWholeIndexUnderItsOverlayALaterOneOnlyAddsOnTheSpot) {
    TabsPlace place;
    platform::AddressBook::createPerson("三", "张", {"13811112222"});
    platform::AddressBook::createPerson("四", "李", {"13833334444"});
    QWidget view;  // never shown: the overlay only needs a parent
    {
        FirstUseIndex index(EditableDatabase(place.databasePath(), place.bundlePath("main_db.sqlite"), place.services),
                            *place.dao);
        index.run(&view);
        EXPECT_EQ(index.lastCopy(), EditableDatabase::Copy::Copied);
        QPointer<platform::ui::ProgressOverlay> overlay = index.overlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->labelText(), QStringLiteral("正在为第一次使用准备索引..."));
        ASSERT_TRUE(waitedFor("the first-use build to end", [&] { return index.overlay() == nullptr; }));
        EXPECT_EQ(index.progressTexts(), (QStringList{"0/2", "1/2"}));
    }
    const auto first = place.dao->loadContactByCode("3333", false);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->first().phone, QStringLiteral("13833334444"));

    platform::AddressBook::createPerson("六", "赵", {"13877778888"});
    FirstUseIndex later(EditableDatabase(place.databasePath(), place.bundlePath("main_db.sqlite"), place.services),
                        *place.dao);
    later.run(&view);
    EXPECT_EQ(later.lastCopy(), EditableDatabase::Copy::Existed);
    EXPECT_EQ(later.overlay(), nullptr);
    const auto added = place.dao->loadContactByCode("7777", false);
    ASSERT_TRUE(added.has_value());
    ASSERT_EQ(added->size(), 1);
    EXPECT_EQ(added->first().phone, QStringLiteral("13877778888"));
}
