/*
 * Tests the dial pad's ad banner and the scrolling notice against the local service that AdsPlace
 * starts. Most tests script the reply of the ad route and build a dial pad inside a navigation
 * stack. They then wait for the banner's pictures and check the stored defaults, the geometry,
 * what is visible and the pager's page. The pager and the notice run on a ScopedManualScheduler,
 * so a turn or a pass happens only when the test advances that clock and, for the pager, finishes
 * the scroll animation.
 */
#include "AdsPlace.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"
#include "screens/web/BaifangViewController.h"
#include "shell/dialpad/DialPadBanner.h"
#include "shell/dialpad/DialPadHeader.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/dialpad/ScrollingNotice.h"
#include "tests/support/IndexSearch.h"
#include "tests/support/ScreenCalling.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <optional>

using localservice::Reply;

namespace {

// The route that both the banner and the notice request; every scripted ad reply is attached to
// this path.
constexpr char kAdPath[] = "/ad/getad.php";

// Builds an ad reply whose code is 0. adtotal defaults to the list's length but can be given
// separately, so a reply can claim more or fewer items than it lists. For example,
// items({"A","B"}) yields <adtotal>2</adtotal><url0>A</url0><url1>B</url1>.
std::string items(const std::vector<std::string>& list, std::optional<int> total = std::nullopt) {
    std::string text =
        "<root><ret><code>0</code><adtotal>" + std::to_string(total.value_or(int(list.size()))) + "</adtotal>";
    for (size_t i = 0; i < list.size(); ++i)
        text += "<url" + std::to_string(i) + ">" + list[i] + "</url" + std::to_string(i) + ">";
    return text + "</ret></root>";
}

// A dial pad in a navigation stack in the window, its ads on the manual clock.
struct Pad {
    // place and clock are declared before pad and nav, so their references are already bound when
    // the member initializers below run.
    AdsPlace& place;
    platform::ui::ManualDelayScheduler& clock;
    // This initializer reads place.services, which is safe only because place is declared above
    // it.
    KeyboardViewController* pad = new KeyboardViewController(place.services, screenCalling(), indexSearch());
    platform::ui::NavigationController* nav = new platform::ui::NavigationController(pad);

    Pad(AdsPlace& p, platform::ui::ManualDelayScheduler& c) : place(p), clock(c) {
        // This is a static hook. A tap on a banner page turns the page's link into a screen
        // through this maker, and ATapOpensTheStoredLinkUnlessItIsEmpty later looks for that
        // screen with a qobject_cast.
        DialPadBanner::setLinkScreenMaker([](const QString& link) { return new BaifangViewController(link); });
        place.window.setRootViewController(nav);
    }
    DialPadBanner* banner() const { return pad->banner(); }
    // Waits for the banner's pictures to arrive.
    bool pagesArrive(int count) {
        // Counts only pictures that loaded. In the first test three items give one arrival: one
        // path has no file and one item is skipped.
        return waitFor([&] { return banner()->arrivedPages() == count; });
    }
    // Advances exactly one pager period and finishes the scroll. Without finishAnimation the page
    // control would still report the page from before the turn.
    int step() {
        clock.advance(DialPadBanner::kPagerMs);
        banner()->bgScroll()->finishAnimation();
        return banner()->pgContrl()->currentPage();
    }
};

TEST(DialPadBanner, PicturesAndLinksOfTheReplyAreStoredAndShown) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    // Items are split on '@'. The second field is a picture path relative to the ad server, and
    // the fourth field is the link. An item with only three fields is dropped.
    place.server.scriptAlways(kAdPath, Reply::xml(items({
                                           "a@img/p.png@b@http://x/?a=1&b=2",  // no such picture: its page stays empty
                                           "1@adpic/banner1.png@title",        // too short: skipped
                                           "2@adpic/banner2.png@充值@http://y/o.html?id=2&from=banner",
                                       })));
    Pad pad(place, *clock);
    ASSERT_TRUE(pad.pagesArrive(1));
    auto& defaults = platform::UserDefaults::standard();
    // Stored picture addresses are the relative path appended to this base, which uses the
    // process's loopback address and port 8008.
    const QString base = QStringLiteral("http://%1:8008/").arg(QString::fromStdString(place.address));
    EXPECT_EQ(defaults.string(keys::adStr(0)), base + "img/p.png");
    EXPECT_EQ(defaults.string(keys::urlAdd(0)), QStringLiteral("http://x/?a=1&b=2"));
    // The skipped item leaves its index unset rather than shifting item 2 down, so the keys keep
    // each item's position in the reply.
    EXPECT_FALSE(defaults.contains(keys::adStr(1)));
    EXPECT_FALSE(defaults.contains(keys::urlAdd(1)));
    EXPECT_EQ(defaults.string(keys::urlAdd(2)), QStringLiteral("http://y/o.html?id=2&from=banner"));
    // The page count, 3, follows the reply's item count, skipped item included. The content is
    // therefore 3 × 320 = 960 wide, and page 2 starts at 2 × 320 = 640.
    EXPECT_EQ(pad.banner()->pageNum(), 3);
    EXPECT_EQ(pad.banner()->bgView()->geometry(), QRect(0, 20, 320, 127));
    EXPECT_EQ(pad.banner()->bgScroll()->contentSize(), QSize(960, 127));
    EXPECT_EQ(pad.banner()->pgContrl()->geometry(), QRect(75, 100, 150, 30));
    EXPECT_EQ(pad.banner()->pgContrl()->numberOfPages(), 3);
    // The picture of item 2 sits on page 2; the banner hides the results and the history.
    auto* page = pad.banner()->bgScroll()->content()->findChild<QLabel*>("bannerPage2");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->geometry(), QRect(640, 0, 320, 127));
    EXPECT_TRUE(pad.banner()->bgView()->isVisible());
    EXPECT_FALSE(pad.pad->isHistoryShown());
    EXPECT_FALSE(pad.pad->dataTableView()->isVisible());
}

TEST(DialPadBanner, ThePagerTurnsForwardsThenBackEveryFiveSeconds) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    place.server.scriptAlways(kAdPath,
                              Reply::xml(items({"1@adpic/banner1.png@a@http://x/1", "2@adpic/banner2.png@b@http://x/2",
                                                "3@adpic/launch.png@c@http://x/3"})));
    Pad pad(place, *clock);
    ASSERT_TRUE(pad.pagesArrive(3));
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 0);
    std::vector<int> pages;
    for (int i = 0; i < 6; ++i) pages.push_back(pad.step());
    // The pager bounces between the ends. From page 0 it goes up to 2, back down to 0, then up
    // again.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 1, 0, 1, 2}));

    // A drag stops the pager; its end starts a new 5-second one.
    pad.banner()->scrollViewWillBeginDragging();
    clock->advance(20000);
    pad.banner()->bgScroll()->finishAnimation();
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 2);
    // The new period counts from the end of the drag. At 4999 ms nothing has moved; at 5000 ms the
    // pager continues downwards from 2 to 1.
    pad.banner()->scrollViewDidEndDragging();
    clock->advance(4999);
    pad.banner()->bgScroll()->finishAnimation();
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 2);
    clock->advance(1);
    pad.banner()->bgScroll()->finishAnimation();
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 1);

    // A typed digit hides the banner and pauses the pager; emptying the pad resumes it at once.
    pad.pad->keyboardView()->keyDown(5);
    EXPECT_FALSE(pad.banner()->bgView()->isVisible());
    clock->advance(20000);
    pad.banner()->bgScroll()->finishAnimation();
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 1);
    // showImage brings the banner back, and the paused turn runs as soon as zero time passes. The
    // pager continues downwards from 1 to 0.
    pad.pad->showImage();
    EXPECT_TRUE(pad.banner()->bgView()->isVisible());
    clock->advance(0);
    pad.banner()->bgScroll()->finishAnimation();
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 0);
}

TEST(DialPadBanner, ABannerArrivingWhileANumberIsTypedStaysHiddenUntilThePadIsEmpty) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    // The first real reply has no items, so the banner starts empty. The wait below makes sure
    // that reply is handled before the direct call, so the two cannot race.
    place.server.scriptAlways(kAdPath, Reply::xml(items({}, 0)));
    Pad pad(place, *clock);
    ASSERT_TRUE(
        waitFor([&] { return !place.server.requestsTo(kAdPath).empty() && !pad.banner()->agent()->isLoading(); }));
    pad.pad->keyboardView()->keyDown(5);
    ASSERT_TRUE(pad.pad->dataTableView()->isVisible());
    // Delivers a reply as if the network had answered while the search results are on screen.
    pad.banner()->requestAdvSuccess(
        QString::fromStdString(items({"1@adpic/banner1.png@a@http://x/1", "2@adpic/banner2.png@b@http://x/2"})));
    ASSERT_TRUE(pad.pagesArrive(2));
    // The results the user is looking at stay; the banner waits hidden, its pager paused.
    EXPECT_FALSE(pad.banner()->bgView()->isVisible());
    EXPECT_TRUE(pad.pad->dataTableView()->isVisible());
    clock->advance(20000);
    // The pager stays on page 0 even after 20000 ms because the banner is hidden.
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 0);
    pad.pad->showImage();
    EXPECT_TRUE(pad.banner()->bgView()->isVisible());
    clock->advance(0);
    pad.banner()->bgScroll()->finishAnimation();
    // Once the pad is empty, the pending turn runs at once and goes forward from 0 to 1.
    EXPECT_EQ(pad.banner()->pgContrl()->currentPage(), 1);
}

TEST(DialPadBanner, NoBannerWithoutItems) {
    struct Case {
        const char* name;
        std::string reply;
    };
    // Each case gives a reply without usable items: a total of 0, a negative total with one item
    // listed, a non-zero code, and a truncated document.
    const Case cases[] = {
        {"adtotal 0", items({}, 0)},
        {"negative", items({"1@adpic/banner1.png@a@http://x/1"}, -3)},
        {"code 1",
         "<root><ret><code>1</code><adtotal>1</adtotal><url0>1@adpic/banner1.png@a@http://x/</url0></ret></root>"},
        {"not xml", "<root><ret><code>0</code>"},
    };
    for (const Case& c : cases) {
        AdsPlace place;
        platform::ui::ScopedManualScheduler clock;
        place.server.scriptAlways(kAdPath, Reply::xml(c.reply));
        Pad pad(place, *clock);
        pad.pad->showKeyboard();  // the pad goes down: the results and the history show
        ASSERT_TRUE(
            waitFor([&] { return !place.server.requestsTo(kAdPath).empty() && !pad.banner()->agent()->isLoading(); }));
        // No banner view is built at all, and the next check shows no pager timer is scheduled
        // either.
        EXPECT_EQ(pad.banner()->bgView(), nullptr) << c.name;
        EXPECT_TRUE(pad.pad->isHistoryShown()) << c.name;
        EXPECT_TRUE(pad.pad->dataTableView()->isVisible()) << c.name;
        EXPECT_EQ(clock->pendingCount(), 0) << c.name;
    }
}

TEST(DialPadBanner, ATapOpensTheStoredLinkUnlessItIsEmpty) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    // The web-site routes on port 8008 serve this page, so opening the link produces a request the
    // server can record.
    const std::string offer = "http://" + place.address + ":8008/offer/index.html?from=banner&id=1";
    // The second item's fourth field is empty, so its page has no link.
    place.server.scriptAlways(kAdPath, Reply::xml(items({"1@adpic/banner1.png@a@" + offer, "2@adpic/banner2.png@b@"})));
    Pad pad(place, *clock);
    ASSERT_TRUE(pad.pagesArrive(2));
    auto tap = [&](int page) {
        auto* picture =
            pad.banner()->bgScroll()->content()->findChild<QLabel*>(QStringLiteral("bannerPage%1").arg(page));
        ASSERT_NE(picture, nullptr);
        // Each page label carries a button that serves as the tap target.
        picture->findChild<QPushButton*>()->click();
    };
    tap(1);  // empty link: nothing opens
    EXPECT_EQ(pad.nav->topViewController(), pad.pad);
    tap(0);
    auto* page = qobject_cast<BaifangViewController*>(pad.nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->urlSt(), QString::fromStdString(offer));
    ASSERT_TRUE(waitFor([&] { return place.server.requestsTo("/offer/index.html").size() == 1; }));
    // The query string reaches the server unchanged.
    EXPECT_EQ(place.server.lastRequestTo("/offer/index.html")->target, "/offer/index.html?from=banner&id=1");
    page->backAction();
    EXPECT_EQ(pad.nav->topViewController(), pad.pad);
}

TEST(ScrollingNotice, ItemsAreNumberedAndJoinedByFiveTabs) {
    using N = ScrollingNotice;
    auto reply = [](const std::vector<std::string>& list, std::optional<int> total = std::nullopt) {
        return QString::fromStdString(items(list, total));
    };
    // A single item is shown bare. Two or more items are numbered "n." and joined by five tabs. If
    // adtotal exceeds the items listed, the missing ones read empty. Zero items give an empty
    // string, while code 1 or a broken document gives no text at all.
    EXPECT_EQ(N::noticeText(reply({"只有一条"})), QStringLiteral("只有一条"));
    EXPECT_EQ(N::noticeText(reply({"A", "B"})), QStringLiteral("1.A\t\t\t\t\t2.B"));
    EXPECT_EQ(N::noticeText(reply({"A", "B", "C"})), QStringLiteral("1.A\t\t\t\t\t2.B\t\t\t\t\t3.C"));
    EXPECT_EQ(N::noticeText(reply({"A"}, 2)), QStringLiteral("1.A\t\t\t\t\t2."));  // a missing item reads empty
    EXPECT_EQ(N::noticeText(reply({}, 0)), QString());
    EXPECT_EQ(N::noticeText("<root><ret><code>1</code></ret></root>"), std::nullopt);
    EXPECT_EQ(N::noticeText("<root>"), std::nullopt);
    // A pass lasts 400 ms per character, which is length divided by 2.5 seconds: 25 characters
    // take 10000 ms and 27 take 10800 ms.
    EXPECT_EQ(N::passDurationMs(QString(25, QChar(u'字'))), 10000);
}

TEST(ScrollingNotice, PassesSlideForLengthOverTwoAndAHalfSecondsHalfASecondApart) {
    platform::ui::ScopedManualScheduler clock;
    QWidget header;
    header.resize(320, 20);
    ScrollingNotice notice(platform::UserDefaults::standard(), *clock, &header);
    notice.scrollFun(QString());  // an empty notice never starts
    EXPECT_FALSE(notice.isRunning());
    EXPECT_EQ(clock->pendingCount(), 0);

    const QString text = QStringLiteral("欢迎使用本地演示服务，通话清晰，资费实惠。充值送话费!");
    ASSERT_EQ(text.size(), 27);
    notice.scrollFun(text);
    const int duration = ScrollingNotice::passDurationMs(text);
    EXPECT_EQ(duration, 10800);
    EXPECT_EQ(notice.passes(), 1);
    EXPECT_EQ(notice.window()->geometry().topLeft(), QPoint(32, 2));
    EXPECT_EQ(notice.window()->width(), 193);
    EXPECT_EQ(notice.offset(), 0);
    // Halfway through the pass the label has moved but still holds the text. At the end the label
    // is cleared, and the next pass starts only after kGapMs more.
    clock->advance(duration / 2);
    const int half = notice.offset();
    EXPECT_GT(half, 0);
    EXPECT_EQ(notice.label()->text(), text);
    clock->advance(duration / 2);
    EXPECT_GT(notice.offset(), half);
    EXPECT_EQ(notice.label()->text(), QString());  // the pass is over
    clock->advance(ScrollingNotice::kGapMs - 1);
    EXPECT_EQ(notice.passes(), 1);
    clock->advance(1);
    EXPECT_EQ(notice.passes(), 2);
    EXPECT_EQ(notice.offset(), 0);
    EXPECT_EQ(notice.label()->text(), text);
    // Tabs take 28 points of room each, as on the phone.
    const QFontMetrics metrics = notice.label()->fontMetrics();
    // shownText replaces each tab with spaces about 28 points wide. The width difference for five
    // tabs is allowed to be off by up to five space widths.
    const QString shown = ScrollingNotice::shownText(QStringLiteral("1.A\t\t\t\t\t2.B"), metrics);
    EXPECT_NEAR(metrics.horizontalAdvance(shown) - metrics.horizontalAdvance(QStringLiteral("1.A2.B")), 5 * 28,
                5 * metrics.horizontalAdvance(QLatin1Char(' ')));
    EXPECT_FALSE(shown.contains(QLatin1Char('\t')));
    // Each loop covers one full pass plus its gap, so three loops take the count from 2 to 5.
    for (int i = 0; i < 3; ++i) clock->advance(duration + ScrollingNotice::kGapMs);
    EXPECT_EQ(notice.passes(), 5);
    // The same views pass after pass.
    EXPECT_EQ(header.findChildren<QWidget*>().size(), 2);
    EXPECT_EQ(header.findChildren<QLabel*>().size(), 1);
}

TEST(ScrollingNotice, AskedOnlyWhenSwitchedOn) {
    struct Case {
        const char* value;  // "showScrollOrNot"; nullptr: absent
        bool asked;
    };
    // Only the exact value "1" makes the notice ask. An absent value, "0", "2" and an empty string
    // all leave it idle.
    const Case cases[] = {{nullptr, false}, {"0", false}, {"2", false}, {"", false}, {"1", true}};
    for (const Case& c : cases) {
        AdsPlace place;
        platform::ui::ScopedManualScheduler clock;
        if (c.value) platform::UserDefaults::standard().setString(keys::ShowScrollOrNot, c.value);
        QWidget header;
        // The settings come from the jobs' context, which shares the process's store, so the value
        // set above is the one read here.
        ScrollingNotice notice(place.services.settings(), *clock, &header);
        notice.requestForScrollText();
        EXPECT_EQ(notice.agent()->isLoading(), c.asked) << (c.value ? c.value : "(absent)");
        if (!c.asked) continue;
        // The local service's two notices, numbered and joined.
        ASSERT_TRUE(waitFor([&] { return notice.isRunning(); }));
        const auto request = place.server.lastRequestTo(kAdPath);
        EXPECT_NE(request->body.find("<adtype>4</adtype>"), std::string::npos);
        EXPECT_TRUE(notice.text().startsWith(QStringLiteral("1."))) << notice.text().toStdString();
        EXPECT_TRUE(notice.text().contains(QStringLiteral("\t\t\t\t\t2.")));
    }
}

TEST(Screenshots, DialPadWithHeaderBannerAndNotice) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(keys::ShowScrollOrNot, "1");
    defaults.setString(keys::BaoyueOrLiuliang, "0");
    defaults.setString(keys::ShowMin, "0");
    Pad pad(place, *clock);
    ASSERT_TRUE(pad.pagesArrive(2));
    ASSERT_TRUE(waitFor([&] {
        return pad.pad->header()->leftLabel()->text().contains(QStringLiteral("在线人数")) &&
               pad.pad->header()->rightLabel()->text().startsWith(QStringLiteral("余额")) &&
               pad.pad->notice()->isRunning();
    }));
    // Runs one whole pass and its gap so that the second pass has begun, then moves 1500 ms
    // further before the grab.
    clock->advance(ScrollingNotice::passDurationMs(pad.pad->notice()->text()) + ScrollingNotice::kGapMs);
    clock->advance(1500);
    pad.banner()->bgScroll()->finishAnimation();
    // The notice runs right of the online count, which stays readable.
    QLabel* online = pad.pad->header()->leftLabel();
    EXPECT_GT(pad.pad->notice()->window()->x(), online->x() + online->fontMetrics().horizontalAdvance(online->text()));
    // A predicate that is never true makes the wait last its full timeout, which lets pending
    // events and paints finish before the window is grabbed.
    waitFor([] { return false; }, 100);
    // Pictures go to PHONE_SHOTS_DIR when it is set, otherwise to phone-shots under the temporary
    // folder.
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(place.window.grab().toImage().save(QDir(folder).filePath("dialpad-header-banner.png")));
}

}  // namespace
