/*
 * Checks that HTML-looking text from the recharge server is shown literally, not rendered. It
 * covers a package title with img and font tags, the exchange confirmation that quotes that title,
 * and an error reply shown as a toast. packageRow scripts a one-package list reply, opens the tab
 * and expands the exchange section, then returns the first package cell. The tests compare label
 * texts character for character and use drawsAsTyped to check what is painted. The last test sends
 * the same markup reply through the brand card form instead of the exchange.
 */
#include "platform/ui/Window.h"
#include "screens/recharge/ChildCell.h"
#include "screens/recharge/ChildInputCell.h"
#include "screens/recharge/DisPayViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RechargePlace.h"
#include "tests/support/DrawsAsTyped.h"

namespace {

using platform::ui::Toast;

// The title mixes an img tag pointing at a local path with a font tag. A label that treated it as
// rich text would draw something other than these characters.
const char kTitle[] = "<img src=\"/some/local/file.png\"><font color=red size=6>100M</font>";
// The reply has the status-pipe-message shape. Only the part after the first '|' is expected as
// the toast, and it carries the same markup as the title.
const char kReply[] = "0|<img src=\"/some/local/file.png\"><font color=red size=6>余额不足</font>";

std::unique_ptr<DisPayViewController> openTab(RechargePlace& place) {
    auto tab = std::make_unique<DisPayViewController>(place.services);
    tab->view()->resize(320, 387);
    tab->view()->show();
    return tab;
}

// The exchange section opened on a package list whose one title is markup.
ChildCell* packageRow(RechargePlace& place, std::unique_ptr<DisPayViewController>& tab) {
    // The bound number appears in the confirmation message checked later. With changeFlow set to
    // "1", the tab asks for the package list.
    RechargePlace::setUser("13012345678", "8001");
    platform::UserDefaults::standard().setString("changeFlow", "1");
    // Embeds kTitle in the JSON title value, escaping each double quote so the list stays valid
    // JSON.
    place.server.scriptNext(RechargePlace::payHostPath("list.php"),
                            localservice::Reply::text(std::string("1|[{\"id\":7,\"title\":\"") +
                                                      QByteArray(kTitle).replace("\"", "\\\"").toStdString() + "\"}]"));
    tab = openTab(place);
    // Two shown rows means the exchange section head arrived with the list reply. On a timeout
    // this returns null and the caller's ASSERT stops the test.
    if (!waitFor([&] { return tab->tableView()->shownRowCount() == 2; })) return nullptr;
    // Tapping section 1's head opens it, after which row 1 is the first package.
    tab->tableView()->tapRow(1, 0);
    return qobject_cast<ChildCell*>(tab->tableView()->cellForRow(1, 1));
}

// Returns the label inside the last Toast found under the key window. Gives null when there is no
// key window or no toast.
QLabel* toastLabel() {
    const auto toasts =
        platform::ui::Window::keyWindow() ? platform::ui::Window::keyWindow()->findChildren<Toast*>() : QList<Toast*>();
    return toasts.isEmpty() ? nullptr : toasts.last()->findChild<QLabel*>();
}

}  // namespace

TEST(RechargeTexts, PackageTitlesAndRepliesShowMarkupAsTyped) {
    RechargePlace place;
    platform::ui::Window window;
    // A key window is needed so that toastLabel can find the toast under it.
    window.makeKeyAndVisible();
    std::unique_ptr<DisPayViewController> tab;
    ChildCell* package = packageRow(place, tab);
    ASSERT_TRUE(package);

    // The row, its confirmation and the server's answer, each as typed.
    EXPECT_EQ(package->lab()->text(), kTitle);
    EXPECT_TRUE(drawsAsTyped(package->lab()));
    // Tapping the package row opens the exchange confirmation.
    tab->tableView()->tapRow(1, 1);
    auto* confirmation = RechargePlace::alert();
    ASSERT_TRUE(confirmation);
    auto* message = confirmation->findChild<QLabel*>("alertMessage");
    ASSERT_TRUE(message);
    // The message is the carrier name, the bound number and the title on separate lines, with the
    // title left unaltered.
    EXPECT_EQ(message->text(), QStringLiteral("中国联通\n13012345678\n") + kTitle);
    EXPECT_TRUE(drawsAsTyped(message));
    // Scripted here, after the list reply has been used, so that the next pay.php request gets the
    // markup refusal.
    place.server.scriptNext(RechargePlace::payHostPath("pay.php"), localservice::Reply::text(kReply));
    // Button 0 confirms the exchange and sends the request.
    confirmation->clickButtonAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return !package->isExchanging(); }));
    // section('|', 1) keeps the text after the first '|', which is the message part of kReply.
    EXPECT_EQ(Toast::shownTexts(), QStringList{QString::fromUtf8(kReply).section('|', 1)});
    QLabel* toast = toastLabel();
    ASSERT_TRUE(toast);
    EXPECT_TRUE(drawsAsTyped(toast));
}

TEST(RechargeTexts, APackageRowWithMarkupInItsTitleTakesATap) {
    RechargePlace place;
    std::unique_ptr<DisPayViewController> tab;
    ChildCell* package = packageRow(place, tab);
    ASSERT_TRUE(package);
    ASSERT_TRUE(platform::ui::AlertView::visibleAlerts().isEmpty());
    // Where a finger lands on the row: on the title.
    const QPoint onTitle = package->lab()->rect().center();
    // The press lands on the title label itself. The row must still highlight, and on release it
    // must open exactly one confirmation.
    QTest::mousePress(package->lab(), Qt::LeftButton, {}, onTitle);
    EXPECT_TRUE(package->isHighlighted());
    QTest::mouseRelease(package->lab(), Qt::LeftButton, {}, onTitle);
    EXPECT_FALSE(package->isHighlighted());
    ASSERT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(RechargePlace::alert()->message(), QStringLiteral("中国联通\n13012345678\n") + kTitle);
}

TEST(RechargeTexts, ACardReplyInMarkupIsShownAsTyped) {
    RechargePlace place;
    platform::ui::Window window;
    window.makeKeyAndVisible();
    // The brand card posts to payPath, so the markup reply is scripted there before the tab opens.
    place.server.scriptNext(RechargePlace::payPath(), localservice::Reply::text(kReply));
    auto tab = openTab(place);
    // Section 0 is the brand card; once its head is tapped, its input cell is row 1.
    tab->tableView()->tapRow(0, 0);
    auto* cell = qobject_cast<ChildInputCell*>(tab->tableView()->cellForRow(0, 1));
    ASSERT_TRUE(cell);
    cell->txtCard()->setText("111");
    cell->txtPassword()->setText("222");
    cell->button()->click();
    // Confirms the send; the scripted reply then ends the cell's wait.
    RechargePlace::alert()->clickButtonAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return !cell->isWaiting(); }));
    EXPECT_EQ(Toast::shownTexts(), QStringList{QString::fromUtf8(kReply).section('|', 1)});
    QLabel* toast = toastLabel();
    ASSERT_TRUE(toast);
    EXPECT_TRUE(drawsAsTyped(toast));
}
