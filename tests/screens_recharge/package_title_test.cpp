/*
 * Checks how the exchange list fits package titles of growing length into the 320-wide tab. All
 * three titles arrive in one scripted list reply. For each row, the FittingLabel's shown text,
 * measured in its shown font, must fit the label's contents rect, and the label must end inside
 * the row. The first two titles must appear whole, while the longest must be cut and end in
 * U+2026.
 */
#include "platform/ui/FittingLabel.h"
#include "screens/recharge/ChildCell.h"
#include "screens/recharge/DisPayViewController.h"

#include <QFontMetrics>

#include "RechargePlace.h"

namespace {

// A package title wider than its row is shown whole in a smaller size, or,
// too long even then, ends in "…": never cut at the row's edge.
TEST(DataPackages, ALongTitleIsShownWholeOrEndsInAnEllipsis) {
    struct Case {
        const char* title;
        // true means the title must appear unshortened, possibly in a smaller font; false means it
        // must be cut and end in an ellipsis.
        bool whole;
    } cases[] = {
        {"100M", true},
        {"全国通用流量包500M（当月有效，叠加使用）", true},
        {"全国通用流量包500M（当月有效，可叠加使用，月底清零，不可转赠，不可退订，详见活动规则）", false},
    };
    RechargePlace place;
    platform::UserDefaults::standard().setString("changeFlow", "1");
    std::string list = "1|[";
    for (const Case& c : cases) {
        // A comma goes before every entry except the first. Ids come from each case's index, so
        // they run 1, 2, 3.
        if (list.back() != '[') list += ",";
        list += "{\"id\":" + std::to_string(&c - cases + 1) + ",\"title\":\"" + c.title + "\"}";
    }
    list += "]";
    place.server.scriptNext(RechargePlace::payHostPath("list.php"), localservice::Reply::text(list));
    auto tab = std::make_unique<DisPayViewController>(place.services);
    tab->view()->resize(320, 387);
    tab->view()->show();
    // Two shown rows: the brand head plus the exchange head added by the list reply.
    ASSERT_TRUE(waitedFor("the package list", [&] { return tab->tableView()->shownRowCount() == 2; }));
    tab->tableView()->tapRow(1, 0);
    for (const Case& c : cases) {
        // Row 0 is the section head, so case i is shown at row i + 1.
        const int row = int(&c - cases) + 1;
        auto* package = qobject_cast<ChildCell*>(tab->tableView()->cellForRow(1, row));
        ASSERT_TRUE(package) << row;
        auto* label = qobject_cast<platform::ui::FittingLabel*>(package->lab());
        ASSERT_TRUE(label) << row;
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(label->text(), title);
        const QString shown = label->shownText();
        // Measures with shownFont, the font actually in use after any shrinking, not the label's
        // own font.
        EXPECT_LE(QFontMetrics(label->shownFont()).horizontalAdvance(shown), label->contentsRect().width()) << row;
        EXPECT_LE(label->geometry().right(), package->width()) << row;
        if (c.whole) {
            EXPECT_EQ(shown, title);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // chopped(1) drops the ellipsis. What remains must be a prefix of the title, so only
            // the end was cut.
            EXPECT_TRUE(title.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }
}

}  // namespace
