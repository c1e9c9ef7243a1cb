/*
 * Checks that text from the local service reaches the dial pad header's labels and the scrolling
 * notice unchanged, markup included, and that each label draws it as typed. Each case builds its
 * widget on a fresh 320×480 screen, feeds it one scripted reply or setting, and returns the label
 * that shows the result. The loop then compares the label's text with the expected string and,
 * after widening the label to its size hint, checks the drawing.
 */
#include "AdsPlace.h"

#include "platform/ui/DelayScheduler.h"
#include "shell/dialpad/DialPadHeader.h"
#include "shell/dialpad/ScrollingNotice.h"

#include <QLabel>
#include <functional>

#include "tests/support/DrawsAsTyped.h"

using localservice::Reply;

namespace {

constexpr char kBalance[] = "/api/user2.0/balance.php";
constexpr char kInfo[] = "/api/user2.0/getinfo.php";

// The header on a screen, its label fed by one reply of the local service.
QLabel* headerLabelAfter(AdsPlace& place, QWidget& screen, const char* path, const std::string& reply, bool balance) {
    auto* header = new DialPadHeader(place.services, &screen, &screen);
    // The reply is scripted before the request is triggered, so the header's next request to this
    // path gets it.
    place.server.scriptNext(path, Reply::text(reply));
    // Counting earlier requests lets the wait below tell the new request from any made while the
    // header was built.
    const size_t before = place.server.requestsTo(path).size();
    balance ? header->viewWillAppear() : header->requestData();
    EXPECT_TRUE(
        waitFor([&] { return place.server.requestsTo(path).size() > before && header->pendingRequests() == 0; }));
    // The balance reply fills the right label; the info reply fills the left one.
    return balance ? header->rightLabel() : header->leftLabel();
}

}  // namespace

TEST(DialPadHeaderTexts, ServerTextInTheHeaderAndTheNoticeIsShownAsTyped) {
    struct Case {
        const char* name;
        std::function<QLabel*(AdsPlace&, QWidget&)> show;
        QString shown;
    };
    const Case cases[] = {
        {"online count",
         [](AdsPlace& place, QWidget& screen) {
             // Only the part after "1|" is expected in the label, after the fixed prefix.
             return headerLabelAfter(place, screen, kInfo, "1|<font color=red>86</font>", false);
         },
         QStringLiteral("在线人数:<font color=red>86</font>")},
        {"balance",
         [](AdsPlace& place, QWidget& screen) {
             // With this setting at "0" the balance case shows the reply's middle field; the
             // monthly case below sets "1" and shows the stored Content instead.
             platform::UserDefaults::standard().setString(keys::BaoyueOrLiuliang, "0");
             return headerLabelAfter(place, screen, kBalance,
                                     "1|<img src=\"/some/local/file.png\"><font color=red size=6>9</font>|2030/01/01",
                                     true);
         },
         QStringLiteral("余额:<img src=\"/some/local/file.png\"><font color=red size=6>9</font>元")},
        {"monthly plan text",
         [](AdsPlace& place, QWidget& screen) {
             auto& defaults = platform::UserDefaults::standard();
             defaults.setString(keys::BaoyueOrLiuliang, "1");
             defaults.setString(keys::Content, "<h1>包月</h1>");
             // The reply's "10" does not appear in the expected text: with the setting at "1" the
             // label takes the stored Content as is.
             return headerLabelAfter(place, screen, kBalance, "1|10|2030/01/01", true);
         },
         QStringLiteral("<h1>包月</h1>")},
        {"scrolling notice",
         [](AdsPlace& place, QWidget& screen) {
             auto* notice = new ScrollingNotice(place.services.settings(), platform::ui::DelayScheduler::current(),
                                                &screen, nullptr, nullptr, &screen);
             // The markup inside url0 arrives escaped; the expected label text is the unescaped
             // markup.
             notice->requestQueryPriSuccess(
                 QStringLiteral("<root><ret><code>0</code><adtotal>1</adtotal>"
                                "<url0>&lt;font color=red size=6&gt;特惠&lt;/font&gt;</url0></ret></root>"));
             return notice->label();
         },
         QStringLiteral("<font color=red size=6>特惠</font>")},
    };
    for (const Case& c : cases) {
        AdsPlace place;
        // Scheduled delays run only when this clock is advanced, so nothing fires between the
        // steps of a case.
        platform::ui::ScopedManualScheduler clock;
        QWidget screen;
        screen.resize(320, 480);
        QLabel* label = c.show(place, screen);
        ASSERT_TRUE(label) << c.name;
        // A header label too narrow for the text ends it in an ellipsis.
        EXPECT_TRUE(isTypedOrItsBeginning(label->text(), c.shown)) << c.name << ": " << label->text().toStdString();
        // expandedTo keeps the label at least its current size while giving it room for the whole
        // text before the drawing check.
        label->resize(label->sizeHint().expandedTo(label->size()));
        EXPECT_TRUE(drawsAsTyped(label)) << c.name;
    }
}
