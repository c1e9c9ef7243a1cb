/*
 * Tests three requests the main tab screen makes to the place's business server: the update offer,
 * the server notice and the answer pictures. Each case scripts the next reply for one path, runs a
 * single request and settles its own HttpClient. It then reads the request the server recorded,
 * along with the alerts, toasts, handed-off links or settings that followed. UpgradeOffer is
 * checked twice: once with real alerts and a recording hand-off sink, and once through a recording
 * presenter with no alerts. ServerNotice::NSScanner's cleaning and the settings AnswerPictures
 * stores are checked table by table.
 */
#include "platform/ui/AlertView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "services/net/ServerNotice.h"
#include "screens/upgrade/UpgradeAlerts.h"
#include "services/upgrade/UpgradeOffer.h"
#include "services/upgrade/UpgradePresenter.h"
#include "shell/tabs/AnswerPictures.h"
#include "shell/tabs/NoticeFeed.h"

#include "TabsPlace.h"

#include <optional>

namespace {

// The offer the main tab screen makes at start: alerts only in the update hours.
struct StartOffer {
    // Members are built in declaration order, so http and alerts exist before offer is constructed
    // with references to them; moving offer above them would hand it unbuilt members.
    explicit StartOffer(TabsPlace& place)
        : offer(http, services::UpgradeOffer::Hours::UpdateHoursOnly, place.services, alerts) {}
    // One check, answered.
    bool check() {
        offer.check();
        return TabsPlace::settle(http);
    }
    platform::HttpClient http;
    // This callback returns nullptr, unlike the place's, which returns the main screen's view.
    UpgradeAlerts alerts{[] { return nullptr; }};
    services::UpgradeOffer offer;
};

// The notice the main tab screen asks for at start.
struct Notice {
    // feed is declared after http, so the client it receives is already built.
    explicit Notice(TabsPlace& place) : feed(http, place.services) {}
    bool fetch() {
        feed.fetch(nullptr);
        return TabsPlace::settle(http);
    }
    platform::HttpClient http;
    NoticeFeed feed;
};

}  // namespace

TEST(UpgradeTest, OfferIsShownOnlyInItsHoursAndOnlyWebLinksAreOpened) {
    struct Case {
        int hour;
        int minute;
        const char* reply;
        bool shown;
        const char* opened;  // after "确定"; nullptr: nothing handed off
    };
    // From the cases: 8:00, 15:30 and 21:59 show the offer, while 14:30 and 22:00 do not. tel: and
    // file: links still raise the alert but hand nothing off. "&amp;" arrives as "&".
    const Case cases[] = {
        {15, 30, "<root><code>0</code><url>http://dl.example/app</url></root>", true, "http://dl.example/app"},
        {8, 0, "<root><code>0</code><url>https://dl.example/a?b=1</url></root>", true, "https://dl.example/a?b=1"},
        {21, 59, "<root><code>0</code><url>http://x/</url></root>", true, "http://x/"},
        {14, 30, "<root><code>0</code><url>http://dl.example/app</url></root>", false, nullptr},
        {22, 0, "<root><code>0</code><url>http://dl.example/app</url></root>", false, nullptr},
        {15, 30, "<root><code>1</code><url>http://dl.example/app</url></root>", false, nullptr},
        {15, 30, "<root><code>0</code></root>", false, nullptr},
        // A server cannot make the phone dial or open files through the offer.
        {15, 30, "<root><code>0</code><url>tel:10086</url></root>", true, nullptr},
        {15, 30, "<root><code>0</code><url>file:///etc/passwd</url></root>", true, nullptr},
        // The link as an XML reader reads it: the server's "&amp;" is "&".
        {9, 0, "<root><code>0</code><url>http://dl.example/a?b=1&amp;c=2</url></root>", true,
         "http://dl.example/a?b=1&c=2"},
    };
    for (const Case& c : cases) {
        TabsPlace place;
        place.setLocalTime(c.hour, c.minute);
        place.service.scriptNext("/update/check.php", localservice::Reply::xml(c.reply));
        platform::ui::ScopedHandOffRecorder recorder;
        StartOffer start(place);
        ASSERT_TRUE(start.check());
        const auto request = place.service.lastRequestTo("/update/check.php");
        ASSERT_TRUE(request);
        // The request body is fixed XML carrying the deployment's soft-id and soft-version, with
        // the platform always "iphone".
        EXPECT_EQ(request->body, "<root><productid>" + place.deployment.softValue("soft-id") +
                                     "</productid><platform>iphone</platform><version>" +
                                     place.deployment.softValue("soft-version") + "</version></root>");
        const auto alerts = platform::ui::AlertView::visibleAlerts();
        // Cases that show no alert stop here, so the buttons are only read when an alert exists.
        ASSERT_EQ(alerts.size(), c.shown ? 1 : 0) << c.reply << " at " << c.hour;
        if (!c.shown) continue;
        EXPECT_EQ(alerts.first()->title(), QStringLiteral("更新"));
        EXPECT_EQ(alerts.first()->message(), QStringLiteral("发现新版本，需要更新吗？"));
        EXPECT_EQ(alerts.first()->buttonTitles(), (QStringList{"确定", "取消"}));
        // Button 0 is "确定"; the sink records every link that was handed off.
        alerts.first()->clickButtonAtIndex(0);
        EXPECT_EQ(recorder.sink().urls(), c.opened ? QList<QUrl>{QUrl(c.opened)} : QList<QUrl>{}) << c.reply;
    }
}

TEST(UpgradeTest, AnUpdateLinkNoProgramOpensIsTold) {
    TabsPlace place;
    place.setLocalTime(16, 10);
    place.service.scriptNext("/update/check.php",
                             localservice::Reply::xml("<root><code>0</code><url>http://dl/app</url></root>"));
    platform::ui::ScopedHandOffRecorder recorder;
    // With the sink refusing, the link is still handed off once, and a toast then names the link
    // that no program could open.
    recorder.sink().setAccepts(false);
    platform::ui::Toast::clearShownTexts();
    StartOffer start(place);
    ASSERT_TRUE(start.check());
    ASSERT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1);
    platform::ui::AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
    EXPECT_EQ(recorder.sink().urls(), QList<QUrl>{QUrl("http://dl/app")});
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"没有可以打开 http://dl/app 的程序"});
}

// What the offer asks of its presenter, with no alert on any screen.
class RecordingUpgradePresenter : public services::UpgradePresenter {
public:
    // Stores the acceptance instead of showing anything; the test calls it later to stand for the
    // user taking the offer.
    void askToUpdate(std::function<void()> accepted) override {
        ++asked;
        accept = std::move(accepted);
    }
    void openLink(const QString& link) override { opened << link; }
    void tellNotOpened(const QString& link) override { told << link; }
    void withdraw() override { ++withdrawn; }

    int asked = 0;
    std::function<void()> accept;
    QStringList opened;
    QStringList told;
    int withdrawn = 0;
};

TEST(UpgradeOfferTable, AsksInItsHoursAndHandsOnOnlyWebLinks) {
    using A = services::UpgradeOffer::Answer;
    using H = services::UpgradeOffer::Hours;
    const struct {
        H hours;
        int hour;
        const char* reply;
        A answer;
        bool asked;
        const char* opened;  // after the offer is taken
        const char* told;
    } cases[] = {
        {H::Any, 3, "<root><code>0</code><url>http://dl/app</url></root>", A::Offered, true, "http://dl/app", nullptr},
        {H::UpdateHoursOnly, 3, "<root><code>0</code><url>http://dl/app</url></root>", A::Offered, false, nullptr,
         nullptr},
        {H::UpdateHoursOnly, 20, "<root><code>0</code><url>https://dl/app</url></root>", A::Offered, true,
         "https://dl/app", nullptr},
        {H::Any, 3, "<root><code>0</code><url>tel:10086</url></root>", A::Offered, true, nullptr, "tel:10086"},
        {H::Any, 3, "<root><code>1</code><url>http://dl/app</url></root>", A::Current, false, nullptr, nullptr},
        {H::Any, 3, "<root><code>0</code></root>", A::OfferWithoutLink, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        TabsPlace place;
        place.setLocalTime(c.hour, 0);
        place.service.scriptNext("/update/check.php", localservice::Reply::xml(c.reply));
        RecordingUpgradePresenter presenter;
        platform::HttpClient http;
        std::optional<A> answer;
        {
            // The offer lives only inside this block, so its destruction can be checked against
            // withdrawn right after the block ends.
            services::UpgradeOffer offer(http, c.hours, place.services, presenter);
            offer.check([&](A a) { answer = a; });
            ASSERT_TRUE(TabsPlace::settle(http));
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(presenter.asked, c.asked ? 1 : 0);
            if (presenter.accept) presenter.accept();
            EXPECT_EQ(presenter.opened, c.opened ? QStringList{c.opened} : QStringList{});
            EXPECT_EQ(presenter.told, c.told ? QStringList{c.told} : QStringList{});
        }
        // An offer that goes takes its open question with it.
        EXPECT_EQ(presenter.withdrawn, 1);
    }
    // The presenter records everything, so no AlertView exists after any case.
    EXPECT_TRUE(platform::ui::AlertView::visibleAlerts().isEmpty());
}

TEST(UpgradeTest, CancelOpensNothing) {
    TabsPlace place;
    place.setLocalTime(16, 10);
    place.service.scriptNext("/update/check.php",
                             localservice::Reply::xml("<root><code>0</code><url>http://dl/app</url></root>"));
    platform::ui::ScopedHandOffRecorder recorder;
    StartOffer start(place);
    ASSERT_TRUE(start.check());
    ASSERT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1);
    // Button 1 is "取消". Nothing is handed off, but the offer still holds the link.
    platform::ui::AlertView::visibleAlerts().first()->clickButtonAtIndex(1);
    EXPECT_TRUE(recorder.sink().urls().isEmpty());
    EXPECT_EQ(start.offer.link(), QStringLiteral("http://dl/app"));
}

TEST(NoticeTest, NoticeIsShownOnlyInItsHoursCleaned) {
    struct Case {
        int hour;
        int minute;
        std::string reply;    // empty: the demo server's own notice
        const char* message;  // nullptr: nothing shown
    };
    const std::string demo = localservice::BusinessRoutes::kServiceNotice;
    const Case cases[] = {
        {7, 5, "", demo.c_str()},
        {12, 0, "", nullptr},
        {13, 0, "1|明天停机维护", "明天停机维护"},
        {22, 59, "1|a\\nb\nc", "a\nc"},
        {7, 5, "1|\\n只有这一行", nullptr},
        {7, 5, "0|明天停机维护", nullptr},
        {7, 5, "1", nullptr},
        {7, 5, "1|", nullptr},
    };
    for (const Case& c : cases) {
        TabsPlace place;
        place.setLocalTime(c.hour, c.minute);
        if (!c.reply.empty()) place.service.scriptNext("/api/user2.0/getmsg.php", localservice::Reply::text(c.reply));
        Notice notice(place);
        ASSERT_TRUE(notice.fetch());
        const auto alerts = platform::ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), c.message ? 1 : 0) << c.reply << " at " << c.hour;
        if (!c.message) continue;
        EXPECT_EQ(alerts.first()->title(), QStringLiteral("提醒"));
        EXPECT_EQ(alerts.first()->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(alerts.first()->buttonTitles(), QStringList{"确定"});
    }
}

TEST(NoticeTest, RequestFieldsAndSignatureAndFailureToast) {
    TabsPlace place;
    // The stored multiAgent value must be sent as that field, and the fields must come in this
    // fixed order.
    place.settings().setString("multiAgent", "3");
    Notice notice(place);
    ASSERT_TRUE(notice.fetch());
    const auto request = place.service.lastRequestTo("/api/user2.0/getmsg.php");
    ASSERT_TRUE(request);
    std::vector<std::string> names;
    for (const auto& field : request->fields) names.push_back(field.first);
    EXPECT_EQ(names, (std::vector<std::string>{"mobile", "softid", "type", "md5", "multiAgent", "apn", "version"}));
    EXPECT_EQ(request->fieldOr("multiAgent"), "3");
    EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
    // The demo server checked the signature: a bad one would have been refused.
    EXPECT_EQ(place.service.requestsTo("/api/user2.0/getmsg.php").size(), 1u);

    // With the server stopped, fetch still settles, and the failure becomes the one toast; the
    // list was empty just above.
    place.service.stop();
    ASSERT_TRUE(notice.fetch());
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QStringLiteral("网络不通或者连接超时")});
}

TEST(NoticeTest, CleaningTable) {
    struct Case {
        QString text;
        QString cleaned;
    };
    // Each two-character "\\n" is removed together with everything after it up to the next real
    // line feed, which stays; with no feed, the rest of the text goes. Whitespace-only text and a
    // lone backslash stay as they are.
    const Case cases[] = {
        {"plain notice", "plain notice"},
        {"", ""},
        {"   ", "   "},
        {"\\nall of it", ""},
        {"keep\\ngone\nnext line", "keep\nnext line"},
        {"a\\nX\nb\\nX\nc", "a\nb\nc"},  // identical stretches go together
        {"a\\nX\nb\\nY", "a\nb"},
        {"one\\n two \\n three\nfour", "one\nfour"},  // a run reaches the line feed
        {"back\\slash stays", "back\\slash stays"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerNotice::NSScanner(c.text), c.cleaned) << c.text.toStdString();
    }
}

TEST(AnswerPicturesTest, PictureAddressesAndCountAreStored) {
    TabsPlace place;
    // Only the part of an entry before "@" is kept, and it is stored after the picture host as
    // callStr0, callStr1 and so on.
    place.service.scriptNext("/ad/getad.php", localservice::Reply::xml("<root><ret><code>0</code><adtotal>2</adtotal>"
                                                                       "<url0>pic/a.png@http://click/a</url0>"
                                                                       "<url1>pic/b.png</url1></ret></root>"));
    platform::HttpClient http;
    AnswerPictures pictures(http, place.services);
    auto& defaults = place.settings();
    pictures.fetch();
    ASSERT_TRUE(TabsPlace::settle(http));
    const auto request = place.service.lastRequestTo("/ad/getad.php");
    ASSERT_TRUE(request);
    EXPECT_NE(request->body.find("<adtype>1</adtype>"), std::string::npos);
    EXPECT_NE(request->body.find("<mobile>13800138000</mobile>"), std::string::npos);
    // The picture host is the place's address at port 8008, not the business server's own port.
    const QString host = "http://" + QString::fromStdString(place.address) + ":8008/";
    EXPECT_EQ(defaults.integer("jietingImagecount"), 2);
    EXPECT_EQ(defaults.string("callStr0"), host + "pic/a.png");
    EXPECT_EQ(defaults.string("callStr1"), host + "pic/b.png");

    // A code-1 reply sets the count to 0 but leaves the earlier callStr keys in the settings.
    place.service.scriptNext("/ad/getad.php", localservice::Reply::xml("<root><ret><code>1</code></ret></root>"));
    pictures.fetch();
    ASSERT_TRUE(TabsPlace::settle(http));
    EXPECT_EQ(defaults.integer("jietingImagecount"), 0);
    EXPECT_TRUE(defaults.contains("callStr1"));  // older keys stay

    // A wild count from the server is bounded.
    place.service.scriptNext(
        "/ad/getad.php",
        localservice::Reply::xml("<root><ret><code>0</code><adtotal>2000000000</adtotal></ret></root>"));
    pictures.fetch();
    ASSERT_TRUE(TabsPlace::settle(http));
    // An adtotal of 2000000000 is stored as kMaxPictures, not as the server's number.
    EXPECT_EQ(defaults.integer("jietingImagecount"), AnswerPictures::kMaxPictures);
}
