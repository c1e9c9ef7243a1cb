/*
 * Saves PNG pictures of the recharge screens at each step and checks, through ScreenLook, which
 * texts are drawn, where they sit and that they do not overlap. Pictures grabs the whole window
 * after settle() has flushed posted events and deferred deletions, so each shot shows the finished
 * layout. The first test opens every tab section in turn, then shows the confirmation and the busy
 * cover. The second walks the card list rows into their screens, and the third shows markup
 * package titles and a markup reply as literal text.
 */
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/recharge/CardFormBase.h"
#include "screens/recharge/ChildInputCell.h"
#include "screens/recharge/DisPayViewController.h"
#include "screens/recharge/PayViewController.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "RechargePlace.h"
#include "tests/support/HeldHttpServer.h"
#include "tests/support/ScreenLook.h"

namespace {

// Runs three passes so that events posted while earlier ones were handled, and deleteLater calls
// made meanwhile, are also processed before a grab.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Pictures of the recharge screens for a person to look at, in
// PHONE_SHOTS_DIR when set, else in a temporary folder. The tests read each
// picture as the user does (ScreenLook): which texts are drawn, whole and apart.
class Pictures {
public:
    explicit Pictures(platform::ui::Window& window) : window_(window) {
        // qEnvironmentVariable returns the temp subfolder when PHONE_SHOTS_DIR is unset.
        folder_ = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("recharge-screens"));
        // mkpath also succeeds when the folder already exists, so repeated runs reuse it.
        QDir().mkpath(folder_);
    }
    void save(const QString& name) {
        settle();
        // Renders the whole window, bars included, so pictures match what ScreenLook reads.
        const QImage picture = window_.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder_).filePath(name + ".png"))) << name.toStdString();
    }

private:
    // Held by reference, so the Window must outlive this object; each test declares the window
    // first.
    platform::ui::Window& window_;
    QString folder_;
};

}  // namespace

TEST(Screenshots, RechargeTabWithEverySectionOpenInTurn) {
    RechargePlace place;
    auto& defaults = platform::UserDefaults::standard();
    // All three flags are set, so the tab shows every card section, plus the exchange section once
    // the package list has arrived.
    defaults.setString("recStr", "1");
    defaults.setString("openFlow", "1");
    defaults.setString("changeFlow", "1");
    platform::ui::Window window;
    auto* tab = new DisPayViewController(place.services);
    window.setRootViewController(new platform::ui::NavigationController(tab));
    window.makeKeyAndVisible();
    // Waits for the list reply so that the exchange section exists before the first picture.
    ASSERT_TRUE(waitFor([&] { return !tab->isListingPackages(); }));
    Pictures pictures(window);
    pictures.save("tab-0-closed");
    const ScreenLook look(&window);
    // Head titles in section order, so sections[i] is the head of section i.
    const QStringList sections = {"飞讯充值卡", "移动充值卡", "联通充值卡", "电信充值卡", "流量充值", "兑换流量"};
    EXPECT_TRUE(look.textShownIn("账户充值", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap(sections));
    auto* table = tab->tableView();
    for (int section = 0; section < 6; ++section) {
        table->tapRow(section, 0);
        // The section's last row in sight.
        const int last = tab->layout().numberOfRows(section) - 1;
        // Scrolls the section's last row into view, when that row has a cell.
        if (auto* cell = table->cellForRow(section, last)) table->ensureWidgetVisible(cell, 0, 0);
        // More than six shown rows means the six heads plus at least one row of the opened
        // section.
        EXPECT_GT(table->shownRowCount(), 6) << section;
        pictures.save(QStringLiteral("tab-%1-open").arg(section + 1));
        EXPECT_TRUE(look.textShown(sections[section]));
        // A card section opens its form: both fields and the button, apart,
        // under the section's title; the exchange section its packages.
        const QStringList opened = section < 5 ? QStringList{sections[section], "请输入卡号", "请输入密码", "确认充值"}
                                               : QStringList{sections[section], "30M", "100M", "300M"};
        EXPECT_TRUE(look.noOverlap(opened)) << section;
        // The head's title must sit above the form's first field or the first package.
        EXPECT_LT(look.whereShown(opened[0]).bottom(), look.whereShown(opened[1]).top()) << section;
    }
    // The data top-up card's confirmation, then the cover while it runs.
    table->tapRow(4, 0);
    auto* topUp = qobject_cast<ChildInputCell*>(table->cellForRow(4, 1));
    ASSERT_TRUE(topUp);
    topUp->txtCard()->setText("1234567890123");
    topUp->txtPassword()->setText("456789");
    // With both fields filled, the click opens the confirmation rather than a toast.
    topUp->button()->click();
    ASSERT_TRUE(RechargePlace::alert());
    pictures.save("tab-7-confirmation");
    // The confirmation names the bound number.
    EXPECT_TRUE(look.textShown("13800138000"));
    EXPECT_TRUE(look.noOverlap({"提示：", "13800138000", "确定", "取消"}));
    // A server that holds requests unanswered keeps the busy cover up long enough for the picture.
    HeldHttpServer held;
    // Points the brand card's pay address at the held server.
    services::GlobalVar::sharedInstance().setRequestIp(held.baseUrl() + "/api/user2.0");
    // Button 1 cancels, so the data card request is never sent.
    RechargePlace::alert()->clickButtonAtIndex(1);
    table->tapRow(0, 0);
    // Scrolls to the top so that section 0's form is on screen.
    table->verticalScrollBar()->setValue(0);
    auto* brand = qobject_cast<ChildInputCell*>(table->cellForRow(0, 1));
    ASSERT_TRUE(brand);
    brand->txtCard()->setText("88886666");
    brand->txtPassword()->setText("1234");
    brand->button()->click();
    // Confirms; the request goes to the held server and the cover stays up.
    RechargePlace::alert()->clickButtonAtIndex(0);
    pictures.save("tab-8-busy");
    EXPECT_TRUE(look.textShown("正在充值,请稍候..."));
    // Advancing the test clock by the watchdog time ends the cell's wait on the held request.
    place.clock->advance(ChildInputCell::kWatchdogMs);
    // The exchange confirmation.
    table->tapRow(5, 0);
    // Row 1 of the exchange section is the first package, and tapping it asks for confirmation.
    table->tapRow(5, 1);
    ASSERT_TRUE(RechargePlace::alert());
    pictures.save("tab-9-exchange-confirmation");
    EXPECT_TRUE(look.noOverlap({"提示：", "现在兑换", "取消"}));
    // Cancels, so no exchange request is made.
    RechargePlace::alert()->clickButtonAtIndex(1);
}

TEST(Screenshots, CardRechargeForms) {
    RechargePlace place;
    platform::ui::Window window;
    auto* list = new PayViewController(place.services);
    auto* nav = new platform::ui::NavigationController(list);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    Pictures pictures(window);
    pictures.save("form-0-list");
    const ScreenLook look(&window);
    // Rows 0 to 3 open card forms; row 4 opens the explanation screen.
    for (int row = 0; row < 5; ++row) {
        list->selectRow(row);
        // selectRow must push a new screen onto the navigation controller.
        ASSERT_NE(nav->topViewController(), list);
        settle();
        // The panel ends inside the window, above its bottom edge.
        if (auto* form = qobject_cast<CardFormBase*>(nav->topViewController())) {
            QWidget* panel = form->bgView();
            // Maps the panel's bottom edge into window coordinates. It must fall on or above the
            // window's last pixel row.
            EXPECT_LE(panel->mapTo(&window, QPoint(0, panel->height())).y(), window.height() - 1) << row;
            EXPECT_EQ(form->label2()->y(), 92) << row;
            // The notes view keeps at least kNotesLeast in height while the panel fits the window.
            EXPECT_GE(form->SiliwenTextView()->height(), CardFormBase::kNotesLeast) << row;
        }
        pictures.save(QStringLiteral("form-%1").arg(row + 1));
        // The bar's title beside the way back.
        const QString title = nav->topViewController()->title();
        EXPECT_TRUE(look.textShownIn(title, ScreenLook::navigationBar())) << row;
        EXPECT_TRUE(look.noOverlap({"返回", title})) << row;
        // A card form (the last row opens the explanation): the button that
        // sends it on the bar's other side, each field under its name.
        if (row < 4) {
            EXPECT_TRUE(look.noOverlap({"返回", title, "充值"})) << row;
            EXPECT_TRUE(look.noOverlap({"充值卡卡号:", "充值卡密码:"})) << row;
            EXPECT_LT(look.whereShown("充值卡卡号:").bottom(), look.whereShown("充值卡密码:").top()) << row;
        }
        // Pops without animation so the next row starts again from the list.
        nav->popViewController(false);
        settle();
    }
}

TEST(Screenshots, ExchangeListWithMarkupTitlesAndAMarkupReply) {
    RechargePlace place;
    RechargePlace::setUser("13012345678", "8001");
    platform::UserDefaults::standard().setString("changeFlow", "1");
    // Three titles with different markup: img with font, bold and italic around an entity, and a
    // heading. The entity must appear as the five characters typed.
    place.server.scriptNext(
        RechargePlace::payHostPath("list.php"),
        localservice::Reply::text(
            "1|[{\"id\":7,\"title\":\"<img src=\\\"/some/local/file.png\\\"><font color=red size=6>100M</font>\"},"
            "{\"id\":8,\"title\":\"<b>200M</b> &amp; <i>30天</i>\"},"
            "{\"id\":9,\"title\":\"<h1>500M</h1>\"}]"));
    platform::ui::Window window;
    auto* tab = new DisPayViewController(place.services);
    window.setRootViewController(new platform::ui::NavigationController(tab));
    window.makeKeyAndVisible();
    ASSERT_TRUE(waitFor([&] { return !tab->isListingPackages(); }));
    auto* table = tab->tableView();
    table->tapRow(1, 0);
    // The brand head, the exchange head, three packages and the notes row.
    ASSERT_EQ(table->shownRowCount(), 1 + 1 + 3 + 1);
    Pictures pictures(window);
    pictures.save("markup-1-exchange-list");
    const ScreenLook look(&window);
    // The titles as typed, tags and all; one wider than its row is shrunk to
    // fit or ends in "…", never cut at the row's edge.
    EXPECT_TRUE(look.textShown("<h1>500M</h1>"));
    EXPECT_TRUE(look.textShown("<img src=\"/some/local/file.png\"><font color=red size=6>100M</font>"));
    EXPECT_TRUE(look.textShown("<b>200M</b> &amp; <i>30天</i>"));
    // A heading rendered at full size could reach into the section head above it.
    EXPECT_TRUE(look.noOverlap({"兑换流量", "<h1>500M</h1>"}));
    place.server.scriptNext(
        RechargePlace::payHostPath("pay.php"),
        localservice::Reply::text("0|<img src=\"/some/local/file.png\"><font color=red size=6>余额不足</font>"));
    table->tapRow(1, 1);
    ASSERT_TRUE(RechargePlace::alert());
    pictures.save("markup-2-confirmation");
    RechargePlace::alert()->clickButtonAtIndex(0);
    // Waits for the refusal's toast before taking its picture.
    ASSERT_TRUE(waitFor([&] { return platform::ui::Toast::shownTexts().size() == 1; }));
    pictures.save("markup-3-toast");
    EXPECT_TRUE(look.textShown("<img src=\"/some/local/file.png\"><font color=red size=6>余额不足</font>"));
}
