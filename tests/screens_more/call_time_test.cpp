#include "MorePlace.h"

#include "localservice/http/Md5.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppLifecycle.h"
#include "services/state/Clock.h"
#include "shell/call/CallViewController.h"
#include "shell/calltime/CallTimeReport.h"
#include "shell/calltime/LogUpload.h"
#include "shell/calltime/PhoneView.h"
#include "shell/calltime/RecordCallingTimeViewCtrl.h"

#include <map>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

// The call-time server on port 8008 of the process's own loopback address.
struct ReportPlace : MorePlace {
    ReportPlace() {
        localservice::installCallTimeRoutes(calltime, deployment);
        EXPECT_TRUE(calltime.start(address, 8008)) << "call-time server on " << address;
        bundle.setDeploy("calltime-host", QString::fromStdString(address));
    }
    ~ReportPlace() { calltime.stop(); }
    void at(qint64 ms) { services.setNowMs(ms); }
    localservice::HttpServer calltime{"calltime"};
    CallTimeReport report{services};
};

TEST(CallTimeReport, SendsTheSecondsSpentOutsideDuringACallBack) {
    ReportPlace place;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("QBKey", "QB123");
    place.at(900'000);
    place.report.applicationWillResignActive();
    place.at(1'000'700);  // a later resignation starts the measurement again
    place.report.applicationWillResignActive();
    place.at(1'095'200);
    place.report.applicationDidBecomeActive();
    ASSERT_TRUE(waitFor([&] { return place.report.pendingCount() == 0 && !place.calltime.requests().empty(); }));

    EXPECT_EQ(defaults.string("starTime"), "1000");
    EXPECT_EQ(defaults.string("endTime"), "1095");
    const auto requests = place.calltime.requestsTo("/callback.php");
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.fieldNames(), std::vector<std::string>({"second", "key", "type", "md5", "version", "softid"}));
    EXPECT_EQ(r.fieldOr("second"), "95");
    EXPECT_EQ(r.fieldOr("key"), "QB123");
    EXPECT_EQ(r.fieldOr("type"), "iphone");
    EXPECT_EQ(r.fieldOr("md5"), localservice::md5Hex("QB12395" + place.deployment.signKey7()));
}

TEST(CallTimeReport, EachReportCountsOnlyItsOwnCallBack) {
    ReportPlace place;
    auto& defaults = platform::UserDefaults::standard();
    auto seconds = [&] {
        std::vector<std::string> sent;
        for (const auto& r : place.calltime.requestsTo("/callback.php"))
            sent.push_back(r.fieldOr("key") + "=" + r.fieldOr("second"));
        return sent;
    };
    auto becomeActive = [&](size_t reports) {
        place.report.applicationDidBecomeActive();
        EXPECT_TRUE(waitFor([&] { return place.report.pendingCount() == 0 && seconds().size() == reports; }));
    };
    // A first call-back, measured from the resignation.
    defaults.setString("QBKey", "QB1");
    place.at(1'000'000);
    place.report.applicationWillResignActive();
    place.at(1'390'000);
    becomeActive(1);
    // The next key arrives while the application is away: no start of its
    // own, so nothing is counted from the first call's.
    defaults.setString("QBKey", "QB2");
    place.at(1'402'000);
    becomeActive(1);
    // A third call-back measured as usual.
    defaults.setString("QBKey", "QB3");
    place.at(2'000'000);
    place.report.applicationWillResignActive();
    place.at(2'012'000);
    becomeActive(2);
    EXPECT_EQ(seconds(), (std::vector<std::string>{"QB1=390", "QB3=12"}));
}

TEST(CallTimeReport, NothingWithoutACallBackOrAStart) {
    struct Case {
        const char* what;
        const char* key;  // nullptr: none
        bool resign;
    } cases[] = {{"no key", nullptr, true}, {"key without QB", "abc", true}, {"no start", "QB1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportPlace place;
        auto& defaults = platform::UserDefaults::standard();
        defaults.remove("starTime");
        if (c.key) defaults.setString("QBKey", c.key);
        place.at(1'000'000);
        if (c.resign) place.report.applicationWillResignActive();
        place.at(1'095'000);
        place.report.applicationDidBecomeActive();
        EXPECT_EQ(place.report.pendingCount(), 0);
        EXPECT_EQ(defaults.contains("starTime"), c.resign && c.key && QString(c.key).contains("QB"));
    }
}

TEST(CallTimeReport, KeyLeftByAnEarlierRunIsClearedAtStart) {
    MorePlace place;
    platform::UserDefaults::standard().setString("QBKey", "QB9");
    CallTimeReport::clearStaleKey(place.services.settings());
    EXPECT_FALSE(platform::UserDefaults::standard().contains("QBKey"));
}

TEST(CallTimeScreen, ShowsTheStoredSecondsAndTheirDifference) {
    struct Case {
        const char* start;  // nullptr: absent
        const char* end;
        const char* startLine;
        const char* endLine;
        const char* sum;
    } cases[] = {
        {"1700000000", "1700000125", "开始时间:1700000000 (秒)", "结束时间:1700000125 (秒)", "用了:125 (秒)"},
        {nullptr, nullptr, "开始时间: (秒)", "结束时间: (秒)", "用了:0 (秒)"},
        {"abc", "1700000125", "开始时间:abc (秒)", "结束时间:1700000125 (秒)", "用了:1700000125 (秒)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        MorePlace place;
        auto& defaults = platform::UserDefaults::standard();
        c.start ? defaults.setString("starTime", c.start) : defaults.remove("starTime");
        c.end ? defaults.setString("endTime", c.end) : defaults.remove("endTime");
        place.open();
        auto* screen = new RecordCallingTimeViewCtrl;
        place.nav->pushViewController(screen, false);
        waitFor([] { return true; });
        EXPECT_EQ(screen->labStartTime()->text(), c.startLine);
        EXPECT_EQ(screen->labEndTime()->text(), c.endLine);
        EXPECT_EQ(screen->labSum()->text(), c.sum);
    }
}

TEST(QuickNumber, CallsTheStoredNumberThroughTheCallTypeChoice) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        MorePlace place;
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString("peoNum3", "13912345678");
        defaults.setString("PhoneName", "张三");
        defaults.setString("DirectDial", direct ? "1" : "0");
        place.open();
        PhoneView phone(place.parts->calling(), place.more->view());
        phone.setPhoneName("李四", "10086");
        EXPECT_EQ(phone.phoneLabel()->text(), "10086");
        phone.setCallButtonTag(3);
        phone.callAction();
        waitFor([] { return true; });
        EXPECT_EQ(phone.phoneNum(), "13912345678");
        const auto sheets = platform::ui::ActionSheet::visibleSheets();
        if (direct) {
            ASSERT_EQ(sheets.size(), 1);
            EXPECT_EQ(sheets[0]->title(), "温馨提示");
            delete sheets[0];
        } else {
            EXPECT_TRUE(sheets.isEmpty());
            // A call-back at once: its screen is open with the stored number.
            const auto screens = CallViewController::openScreens();
            ASSERT_EQ(screens.size(), 1);
        }
    }
}

}  // namespace

namespace {

TEST(LogUpload, SendsTheDiagnosticFileOnceAndRenewsItAfterSuccess) {
    struct Case {
        const char* what;
        const char* updateFile;  // "UPDATEFILE"
        bool firstOpen;
        const char* content;
        const char* reply;
        bool sent;
        bool renewed;
    } cases[] = {
        {"uploaded", "1", true, "line one\n", "1|ok", true, true},
        {"refused", "1", true, "line one\n", "0|busy", true, false},
        {"not asked", "0", true, "line one\n", "1|ok", false, false},
        {"not the first open", "1", false, "line one\n", "1|ok", false, false},
        {"empty file", "1", true, "", "1|ok", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportPlace place;
        platform::UserDefaults::standard().setString("UPDATEFILE", c.updateFile);
        const QString path = services::GlobalVar::getFilePath("result.txt");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        place.calltime.scriptNext("/abnormal.php", localservice::Reply::text(c.reply));
        LogUpload upload(place.services, path, place.bundle.bundlePath("result.txt"));
        bool firstOpen = c.firstOpen;
        upload.checkTheBestIpComplete(firstOpen);
        EXPECT_FALSE(firstOpen);
        ASSERT_TRUE(waitFor([&] { return upload.pendingCount() == 0; }));
        const auto requests = place.calltime.requestsTo("/abnormal.php");
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // The server keeps the parts by name.
            std::map<std::string, std::string> parts;
            for (const auto& part : requests[0].parts) parts[part.name] = part.content;
            const std::map<std::string, std::string> expected = {{"softid", place.deployment.softValue("soft-id")},
                                                                 {"mobile", "13800138000"},
                                                                 {"act", "abnormal"},
                                                                 {"abnfile", c.content}};
            EXPECT_EQ(parts, expected);
        }
        // After a success the file is the bundle's fresh one.
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll() != QByteArray(c.content), c.renewed);
    }
}

}  // namespace
