/*
 * Drives the recharge tab, DisPayViewController, against the demo server in RechargePlace,
 * checking its table, confirmations, requests and busy cover. The stored flags recStr, openFlow
 * and changeFlow decide which sections appear. Tapping a section's head row opens it, with an
 * input cell or package rows beneath. A card send goes in a fixed order: both fields filled, a
 * confirmation alert, then button 0. The HUD and mask then stay up until a reply, a transport
 * failure, the watchdog or a change of the cell's kind ends its wait. HeldHttpServer keeps
 * requests open so tests can resize, reuse or destroy the tab while a request is out.
 */
#include "screens/recharge/ChildCell.h"
#include "screens/recharge/ChildInputCell.h"
#include "screens/recharge/DisPayViewController.h"
#include "screens/recharge/FootInfoCell.h"
#include "screens/recharge/ItemCell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RechargePlace.h"
#include "tests/support/HeldHttpServer.h"

namespace {

using platform::ui::Toast;

// The tab, loaded at the size it has under the bars.
std::unique_ptr<DisPayViewController> openTab(RechargePlace& place) {
    auto tab = std::make_unique<DisPayViewController>(place.services);
    tab->view()->resize(320, 387);
    tab->view()->show();
    return tab;
}

// Opens the section and gives its input cell.
ChildInputCell* inputCell(DisPayViewController& tab, int section) {
    // Tapping a closed head opens the section and makes row 1 its input cell. Tapping an open head
    // closes it, so call this only for a section that is not open.
    tab.tableView()->tapRow(section, 0);
    return qobject_cast<ChildInputCell*>(tab.tableView()->cellForRow(section, 1));
}

// The click leads to a confirmation only when both fields are filled; otherwise it shows a toast.
void typeCard(ChildInputCell* cell, const QString& card, const QString& password) {
    cell->txtCard()->setText(card);
    cell->txtPassword()->setText(password);
    cell->button()->click();
}

// Sends the brand card to a server that holds it unanswered.
ChildInputCell* sendHeldBrandCard(HeldHttpServer& held, DisPayViewController& tab) {
    // The pay address is read from the GlobalVar singleton, so this sends the brand card's request
    // to the held server.
    services::GlobalVar::sharedInstance().setRequestIp(held.baseUrl() + "/api/user2.0");
    ChildInputCell* cell = inputCell(tab, 0);
    typeCard(cell, "111", "222");
    RechargePlace::alert()->clickButtonAtIndex(0);
    // Returns null if the held server did not receive the request within waitFor's time.
    return waitFor([&] { return held.heldCount() == 1; }) ? cell : nullptr;
}

bool overlayShown(DisPayViewController& tab) {
    // The cover counts as shown only when the HUD exists and is showing and the mask exists and is
    // visible. A null HUD means there is no cover.
    return tab.HUD() && tab.HUD()->isShowing() && tab.maskView() && !tab.maskView()->isHidden();
}

void setFlags(const char* recStr, const char* openFlow, const char* changeFlow) {
    auto& defaults = platform::UserDefaults::standard();
    // A null argument leaves that setting as it was.
    if (recStr) defaults.setString("recStr", recStr);
    if (openFlow) defaults.setString("openFlow", openFlow);
    if (changeFlow) defaults.setString("changeFlow", changeFlow);
}

}  // namespace

TEST(RechargeTab, HeadRowsShowNamesAndIconsAndOpenOneSectionAtATime) {
    RechargePlace place;
    // recStr and openFlow are set but changeFlow is not, so there are five head rows and no
    // package list.
    setFlags("1", "1", nullptr);
    auto tab = openTab(place);
    EXPECT_EQ(tab->title(), "账户充值");
    auto* table = tab->tableView();
    ASSERT_EQ(table->shownRowCount(), 5);
    auto* brand = qobject_cast<ItemCell*>(table->cellForRow(0, 0));
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->viewWithTag(1)->text(), "飞讯充值卡");
    // The icon is identified by its imageName property and must have loaded a pixmap.
    EXPECT_EQ(brand->imageView()->property("imageName").toString(), "quindor");
    EXPECT_FALSE(brand->imageView()->pixmap().isNull());

    table->tapRow(4, 0);
    auto* topUp = qobject_cast<ChildInputCell*>(table->cellForRow(4, 1));
    ASSERT_TRUE(topUp);
    EXPECT_EQ(topUp->nsStrType(), "流量充值");
    // The data card cell is taller than the card cells: 140-high notes inside a 260-high cell,
    // with rich-text notes whose first line is red.
    EXPECT_EQ(topUp->labFootInfo()->height(), 140);
    EXPECT_EQ(topUp->height(), 260);
    EXPECT_TRUE(topUp->labFootInfo()->text().contains(
        "<span style=\"color:#ff0000\">一、首次充值的号码，请先致电运营商，咨询能否使用流量叠加包;</span>"));
    // A tap on the input row changes nothing; the next head row moves the open section.
    table->tapRow(4, 1);
    // Six rows: the five heads plus the open section's input row.
    EXPECT_EQ(table->shownRowCount(), 6);
    table->tapRow(1, 0);
    // Opening section 1 closes section 4, so the count stays at six.
    EXPECT_EQ(table->shownRowCount(), 6);
    auto* mobile = qobject_cast<ChildInputCell*>(table->cellForRow(1, 1));
    ASSERT_TRUE(mobile);
    EXPECT_EQ(mobile->nsStrType(), "移动充值卡");
    EXPECT_EQ(mobile->labFootInfo()->height(), 72);
    // Card notes are plain text, unlike the data card's rich text.
    EXPECT_EQ(mobile->labFootInfo()->textFormat(), Qt::PlainText);
    // Section 4's input row is gone once that section has closed.
    EXPECT_EQ(table->cellForRow(4, 1), nullptr);
    table->tapRow(1, 0);
    // Tapping the open head again closes its section.
    EXPECT_EQ(table->shownRowCount(), 5);
}

TEST(RechargeTab, EveryCardKindSendsItsRequestWithTheFieldsInOrder) {
    const struct {
        int section;
        const char* type;  // nullptr: the data card
    } cases[] = {{0, "3"}, {1, "1"}, {2, "2"}, {3, "4"}, {4, nullptr}};
    for (const auto& c : cases) {
        RechargePlace place;
        setFlags("1", "1", nullptr);
        // multiAgent is read from the settings and sent as a field of its own.
        platform::UserDefaults::standard().setString("multiAgent", "5");
        auto tab = openTab(place);
        ChildInputCell* cell = inputCell(*tab, c.section);
        ASSERT_TRUE(cell);
        typeCard(cell, "1234567890", "98765");
        auto* confirmation = RechargePlace::alert();
        ASSERT_TRUE(confirmation);
        confirmation->clickButtonAtIndex(0);
        // The cover appears as soon as the send is confirmed, before any reply.
        EXPECT_TRUE(overlayShown(*tab));
        EXPECT_EQ(tab->HUD()->labelText(), "正在充值,请稍候...");
        ASSERT_TRUE(waitFor([&] { return !cell->isWaiting(); }));
        EXPECT_FALSE(overlayShown(*tab));
        if (c.type) {
            const auto request = place.server.lastRequestTo(RechargePlace::payPath());
            ASSERT_TRUE(request);
            // Field order is checked, not just which fields are present.
            EXPECT_EQ(fieldNames(*request),
                      (std::vector<std::string>{"account", "password", "pin", "cert", "softid", "platform", "type",
                                                "money", "md5", "multiAgent", "apn", "version"}));
            EXPECT_EQ(request->fieldOr("type"), c.type);
            EXPECT_EQ(request->fieldOr("money"), "10");
            // cert is sent with an empty value; fieldOr would only return "absent" if the field
            // were missing.
            EXPECT_EQ(request->fieldOr("cert", "absent"), "");
            EXPECT_EQ(request->fieldOr("account"), "8001");
            EXPECT_EQ(request->fieldOr("pin"), "1234567890");
            EXPECT_EQ(request->fieldOr("multiAgent"), "5");
            // The signature input is account, softId and password joined in that order; the card
            // number is not part of it.
            EXPECT_EQ(request->fieldOr("md5"), place.sign("8001" + place.softId() + "98765"));
            // The demo server checked the signature and took the card.
            EXPECT_EQ(Toast::shownTexts(), QStringList{"充值成功"});
        } else {
            const auto request = place.server.lastRequestTo(RechargePlace::payHostPath("cardpay.php"));
            ASSERT_TRUE(request);
            EXPECT_EQ(fieldNames(*request), (std::vector<std::string>{"mobile", "card", "pass", "md5"}));
            // The data card signs bound number + card + password, without softId.
            EXPECT_EQ(request->fieldOr("md5"),
                      place.sign(std::string(RechargePlace::kNumber) + "1234567890" + "98765"));
            EXPECT_EQ(Toast::shownTexts(), QStringList{"流量充值成功,24小时内到账"});
            // After a data card success, the card field is emptied.
            EXPECT_TRUE(cell->txtCard()->text().isEmpty());
        }
    }
}

TEST(RechargeTab, ConfirmationNamesTheCarrierOfTheBoundNumber) {
    const struct {
        const char* number;
        int section;
        const char* message;
    } cases[] = {
        {"18912345678", 0, "中国电信\n18912345678"},
        {"13012345678", 0, "中国联通\n13012345678"},
        {"13812345678", 0, "中国移动\n13812345678"},
        {"99912345678", 0, "中国移动\n99912345678"},
        {"18912345678", 1, "中国电信\n18912345678\n\n(首次充值的号码，请先致电运营商，咨询能否使用流量叠加包)"},
    };
    for (const auto& c : cases) {
        RechargePlace place;
        RechargePlace::setUser(c.number, "8001");
        setFlags(nullptr, "1", nullptr);
        auto tab = openTab(place);
        ChildInputCell* cell = inputCell(*tab, c.section);
        ASSERT_TRUE(cell);
        typeCard(cell, "1", "2");
        auto* confirmation = RechargePlace::alert();
        ASSERT_TRUE(confirmation) << c.number;
        EXPECT_EQ(confirmation->title(), "提示：");
        EXPECT_EQ(confirmation->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(confirmation->buttonTitles(), (QStringList{"确定", "取消"}));
        // "取消" sends nothing and covers nothing.
        confirmation->clickButtonAtIndex(1);
        EXPECT_FALSE(cell->isWaiting());
        EXPECT_FALSE(tab->HUD());
        // No request at all reached the demo server.
        EXPECT_TRUE(place.server.requests().empty());
    }
}

TEST(RechargeTab, EmptyInputsAreRefusedBeforeAnyConfirmation) {
    RechargePlace place;
    auto tab = openTab(place);
    ChildInputCell* cell = inputCell(*tab, 0);
    ASSERT_TRUE(cell);
    // An empty card field and then an empty password are each refused with their own toast, in
    // that order, and no alert opens.
    typeCard(cell, "", "2");
    typeCard(cell, "1", "");
    EXPECT_EQ(Toast::shownTexts(), (QStringList{"请输入卡号", "请输入密码"}));
    EXPECT_FALSE(RechargePlace::alert());
}

TEST(RechargeTab, RepliesToTheTwoCardRequests) {
    const struct {
        int section;
        const char* reply;
        QStringList toasts;
        bool emptied;
    } cases[] = {
        {0, "1", {"充值成功"}, false},
        {0, "1|whatever", {"充值成功"}, false},
        {0, "0|卡号已使用", {"卡号已使用"}, false},
        {0, "0", {}, false},
        {0, "", {}, false},
        {1, "1|到账", {"到账"}, true},
        {1, "0|卡无效", {"卡无效"}, true},
        {1, "1|a|b", {}, false},
        {1, "1", {}, false},
        {1, "", {}, false},
    };
    for (const auto& c : cases) {
        RechargePlace place;
        setFlags(nullptr, "1", nullptr);
        // Brand card replies come from payPath, and data card replies (section 1 under these
        // flags) from cardpay.php.
        const std::string path = c.section == 0 ? RechargePlace::payPath() : RechargePlace::payHostPath("cardpay.php");
        place.server.scriptNext(path, localservice::Reply::text(c.reply));
        auto tab = openTab(place);
        ChildInputCell* cell = inputCell(*tab, c.section);
        ASSERT_TRUE(cell);
        typeCard(cell, "111", "222");
        RechargePlace::alert()->clickButtonAtIndex(0);
        ASSERT_TRUE(waitFor([&] { return !cell->isWaiting(); }));
        EXPECT_EQ(Toast::shownTexts(), c.toasts) << c.reply;
        EXPECT_EQ(cell->txtCard()->text().isEmpty(), c.emptied) << c.reply;
        EXPECT_EQ(cell->txtPassword()->text().isEmpty(), c.emptied) << c.reply;
        EXPECT_FALSE(overlayShown(*tab));
    }
}

TEST(RechargeTab, TransportFailureEndsTheCoverWithItsToast) {
    RechargePlace place;
    // The HTTP stack tries a dropped POST again.
    place.server.scriptAlways(RechargePlace::payPath(), localservice::Reply::dropped());
    auto tab = openTab(place);
    ChildInputCell* cell = inputCell(*tab, 0);
    typeCard(cell, "111", "222");
    RechargePlace::alert()->clickButtonAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return !cell->isWaiting(); }));
    EXPECT_EQ(Toast::shownTexts(), QStringList{"网络不通或者连接超时"});
    EXPECT_FALSE(overlayShown(*tab));
}

TEST(RechargeTab, TheWatchdogGivesUpOnAHeldRequest) {
    RechargePlace place;
    HeldHttpServer held;
    // Process-wide setting: the test sets it back with 0 at its end.
    ChildInputCell::setWatchdogMsForTesting(500);
    auto tab = openTab(place);
    ChildInputCell* cell = sendHeldBrandCard(held, *tab);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(overlayShown(*tab));
    // One millisecond short of the watchdog, the request is still awaited.
    place.clock->advance(499);
    EXPECT_TRUE(cell->isWaiting());
    place.clock->advance(1);
    EXPECT_FALSE(cell->isWaiting());
    EXPECT_FALSE(overlayShown(*tab));
    // The watchdog's own toast comes first, followed by the same toast a transport failure gives.
    EXPECT_EQ(Toast::shownTexts(), (QStringList{"网络不畅,连接超时!", "网络不通或者连接超时"}));
    // The request is gone: a late answer shows nothing more.
    held.answerAll("1");
    // openCount reaching 0 means the held connections have been answered and closed.
    EXPECT_TRUE(waitFor([&] { return held.openCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Toast::shownTexts().size(), 2);
    ChildInputCell::setWatchdogMsForTesting(0);
}

TEST(RechargeTab, ATabClosedWhileItsRequestIsHeldHearsNothingOfIt) {
    RechargePlace place;
    HeldHttpServer held;
    auto tab = openTab(place);
    ASSERT_TRUE(sendHeldBrandCard(held, *tab));
    // Destroys the tab while the request is held. The watchdog time and the late answer that
    // follow must show no toast.
    tab.reset();
    place.clock->advance(ChildInputCell::kWatchdogMs);
    held.answerAll("1");
    // The result is ignored; the only check is that no toast appears.
    waitFor([&] { return held.openCount() == 0; }, 2000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Toast::shownTexts().isEmpty());
}

TEST(RechargeTab, PackageListAddsTheExchangeSection) {
    RechargePlace place;
    RechargePlace::setUser("13012345678", "8001");  // unicom
    setFlags(nullptr, nullptr, "1");
    auto tab = openTab(place);
    ASSERT_TRUE(waitFor([&] { return !tab->isListingPackages(); }));
    const auto request = place.server.lastRequestTo(RechargePlace::payHostPath("list.php"));
    ASSERT_TRUE(request);
    EXPECT_EQ(fieldNames(*request), (std::vector<std::string>{"type", "softId", "md5"}));
    // The tab sends type "2" for this number, and the demo server then lists ids 21 to 23.
    EXPECT_EQ(request->fieldOr("type"), "2");
    EXPECT_EQ(request->fieldOr("md5"), place.sign("2" + place.softId()));
    auto* table = tab->tableView();
    ASSERT_EQ(table->shownRowCount(), 2);
    EXPECT_EQ(qobject_cast<ItemCell*>(table->cellForRow(1, 0))->lab()->text(), "兑换流量");
    table->tapRow(1, 0);
    // The brand head, the exchange head, three packages and the notes row.
    ASSERT_EQ(table->shownRowCount(), 1 + 1 + 3 + 1);
    auto* first = qobject_cast<ChildCell*>(table->cellForRow(1, 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lab()->text(), "20M");
    // itemId keeps the server's id as text.
    EXPECT_EQ(first->itemId(), "21");
    auto* notes = qobject_cast<FootInfoCell*>(table->cellForRow(1, 4));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->height(), 120);
    EXPECT_TRUE(notes->lab()->text().contains("<span style=\"color:#ff0000\">一、首次兑换流量的号码"));
}

TEST(RechargeTab, AFailedOrRefusedPackageListAddsNothing) {
    // Three list replies that add nothing: a dropped connection, status 0, and a success whose
    // title contains '|'.
    for (auto reply : {localservice::Reply::dropped(), localservice::Reply::text("0|无"),
                       localservice::Reply::text("1|[{\"id\":1,\"title\":\"a|b\"}]")}) {
        RechargePlace place;
        setFlags(nullptr, nullptr, "1");
        place.server.scriptAlways(RechargePlace::payHostPath("list.php"), reply);
        auto tab = openTab(place);
        ASSERT_TRUE(waitFor([&] { return !tab->isListingPackages(); }));
        // Only the brand section remains, and none of the three cases shows a toast.
        EXPECT_EQ(tab->tableView()->shownRowCount(), 1);
        EXPECT_TRUE(Toast::shownTexts().isEmpty());
    }
}

TEST(RechargeTab, APackageIsExchangedAfterOneConfirmationPerTap) {
    RechargePlace place;
    RechargePlace::setUser("13012345678", "8001");
    setFlags(nullptr, nullptr, "1");
    place.accounts->set([] {
        localservice::DemoAccount account;
        account.number = "13012345678";
        return account;
    }());
    place.server.scriptNext(RechargePlace::payHostPath("list.php"),
                            localservice::Reply::text("1|[{\"id\":7,\"title\":\"100M\"}]"));
    auto tab = openTab(place);
    ASSERT_TRUE(waitFor([&] { return tab->tableView()->shownRowCount() == 2; }));
    tab->tableView()->tapRow(1, 0);
    auto* package = qobject_cast<ChildCell*>(tab->tableView()->cellForRow(1, 1));
    ASSERT_TRUE(package);
    tab->tableView()->tapRow(1, 1);
    ASSERT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1);
    auto* confirmation = RechargePlace::alert();
    EXPECT_EQ(confirmation->title(), "提示：");
    EXPECT_EQ(confirmation->message(), "中国联通\n13012345678\n100M");
    EXPECT_EQ(confirmation->buttonTitles(), (QStringList{"现在兑换", "取消"}));
    // Cancelling sends no pay.php request and shows no cover.
    confirmation->clickButtonAtIndex(1);
    EXPECT_FALSE(tab->HUD());
    EXPECT_FALSE(place.server.lastRequestTo(RechargePlace::payHostPath("pay.php")));

    // A reply with a third part still shows only the text between the first and second '|'.
    place.server.scriptNext(RechargePlace::payHostPath("pay.php"), localservice::Reply::text("0|余额不足|99"));
    // A second tap asks again, because each tap gets its own confirmation.
    tab->tableView()->tapRow(1, 1);
    ASSERT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1);
    RechargePlace::alert()->clickButtonAtIndex(0);
    EXPECT_TRUE(overlayShown(*tab));
    EXPECT_EQ(tab->HUD()->labelText(), "正在充流量,请稍候...");
    ASSERT_TRUE(waitFor([&] { return !package->isExchanging(); }));
    EXPECT_FALSE(overlayShown(*tab));
    EXPECT_EQ(Toast::shownTexts(), QStringList{"余额不足"});
    const auto request = place.server.lastRequestTo(RechargePlace::payHostPath("pay.php"));
    ASSERT_TRUE(request);
    EXPECT_EQ(fieldNames(*request), (std::vector<std::string>{"mobile", "paytel", "softId", "flowID", "md5"}));
    EXPECT_EQ(request->fieldOr("mobile"), "13012345678");
    EXPECT_EQ(request->fieldOr("paytel"), "13012345678");
    EXPECT_EQ(request->fieldOr("flowID"), "7");
    // Signature input is mobile + paytel + flowID + softId; the three adjacent literals join into
    // one string before softId is appended.
    EXPECT_EQ(request->fieldOr("md5"), place.sign("13012345678"
                                                  "13012345678"
                                                  "7" +
                                                  place.softId()));
}

TEST(RechargeTab, TheCoverFollowsTheViewSize) {
    RechargePlace place;
    HeldHttpServer held;
    auto tab = openTab(place);
    ChildInputCell* cell = sendHeldBrandCard(held, *tab);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(overlayShown(*tab));
    // At first the mask covers the whole view.
    EXPECT_EQ(tab->maskView()->geometry(), tab->view()->rect());
    // The resize reloads the table, and the mask and HUD must follow the new size.
    tab->view()->resize(320, 431);
    EXPECT_EQ(tab->maskView()->geometry(), QRect(0, 0, 320, 431));
    EXPECT_EQ(tab->HUD()->geometry(), QRect(0, 0, 320, 431));
    // The cell keeps its request across the reload the resize makes.
    EXPECT_EQ(tab->tableView()->cellForRow(0, 1), cell);
    EXPECT_TRUE(cell->isWaiting());
}

TEST(RechargeTab, ACellGivenAnotherKindLetsGoOfItsRequest) {
    RechargePlace place;
    HeldHttpServer held;
    auto tab = openTab(place);
    ChildInputCell* cell = sendHeldBrandCard(held, *tab);
    ASSERT_TRUE(cell);
    // Re-used for another card while the first one's request is out.
    cell->setDataType("移动充值卡");
    EXPECT_FALSE(cell->isWaiting());
    EXPECT_FALSE(overlayShown(*tab));
    // Past the watchdog time and after the late answer, nothing is shown.
    place.clock->advance(ChildInputCell::kWatchdogMs);
    held.answerAll("1");
    waitFor([&] { return held.openCount() == 0; }, 2000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Toast::shownTexts().isEmpty());
    // Shown again for its own kind, a busy cell keeps its request.
    cell->setDataType("品牌充值卡");
    cell->button()->click();
    RechargePlace::alert()->clickButtonAtIndex(0);
    // The held server now holds two requests: the one let go and the new one.
    ASSERT_TRUE(waitFor([&] { return held.heldCount() == 2; }));
    // Setting the cell's current kind again keeps its request and the cover.
    cell->setDataType("品牌充值卡");
    EXPECT_TRUE(cell->isWaiting());
    EXPECT_TRUE(overlayShown(*tab));
}

TEST(RechargeTab, MouseTapsOpenSectionsAndOnlySelectableRowsHighlight) {
    RechargePlace place;
    auto tab = openTab(place);
    auto* table = tab->tableView();
    auto* head = table->cellForRow(0, 0);
    ASSERT_TRUE(head);
    // The head row highlights only while pressed, and on release it opens its section.
    QTest::mousePress(head, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(head->isHighlighted());
    QTest::mouseRelease(head, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_FALSE(head->isHighlighted());
    ASSERT_EQ(table->shownRowCount(), 2);
    auto* input = table->cellForRow(0, 1);
    // The input row is not selectable: a press leaves it unhighlighted and the release closes
    // nothing.
    QTest::mousePress(input, Qt::LeftButton, {}, QPoint(5, 150));
    EXPECT_FALSE(input->isHighlighted());
    QTest::mouseRelease(input, Qt::LeftButton, {}, QPoint(5, 150));
    EXPECT_EQ(table->shownRowCount(), 2);
}

TEST(RechargeTab, EverySectionOpensWithEmptyCardInputs) {
    RechargePlace place;
    setFlags("1", "1", nullptr);
    auto tab = openTab(place);
    ChildInputCell* brand = inputCell(*tab, 0);
    ASSERT_TRUE(brand);
    brand->txtCard()->setText("111");
    brand->txtPassword()->setText("222");
    // Each section opens empty even after another section's fields were filled. The order 1, 4, 0
    // ends on the section that was filled first.
    for (int section : {1, 4, 0}) {
        ChildInputCell* cell = inputCell(*tab, section);
        ASSERT_TRUE(cell) << section;
        EXPECT_EQ(cell->nsStrType(), section == 1 ? "移动充值卡" : section == 4 ? "流量充值" : "品牌充值卡");
        EXPECT_EQ(cell->txtCard()->text(), QString()) << section;
        EXPECT_EQ(cell->txtPassword()->text(), QString()) << section;
        // Cleared so each pass checks only its own toast.
        Toast::clearShownTexts();
        cell->button()->click();
        // With the card field empty, the click gives a toast and opens no alert.
        EXPECT_EQ(Toast::shownTexts(), QStringList{"请输入卡号"}) << section;
        EXPECT_EQ(RechargePlace::alert(), nullptr) << section;
        cell->txtCard()->setText("333");
        cell->txtPassword()->setText("444");
    }
    // Closing a section and opening it again empties it too.
    tab->tableView()->tapRow(0, 0);
    ChildInputCell* again = inputCell(*tab, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->txtCard()->text(), QString());
    EXPECT_EQ(again->txtPassword()->text(), QString());
    // No card request was sent at any point.
    EXPECT_FALSE(place.server.lastRequestTo(RechargePlace::payPath()));
    EXPECT_FALSE(place.server.lastRequestTo(RechargePlace::payHostPath("cardpay.php")));
}

TEST(RechargeTab, ATabOnAContextOfItsOwnSendsThatContextsSubscriber) {
    RechargePlace place;
    // The process's store holds another user and no layout switches.
    RechargePlace::setUser("13812345678", "9999");
    // A settings store of its own, over the same bundle directory as the place.
    TestServiceContext own(place.bundle.bundleDir());
    platform::UserDefaults& settings = own.settings();
    // Copies the request address so that requests still reach the demo server.
    settings.setString("REQUSET_IP", platform::UserDefaults::standard().string("REQUSET_IP").value_or(QString()));
    settings.setString("LOGIN_USER_KEY", "18912345678");
    settings.setString("LOGIN_USER_NUMBER", "8001");
    settings.setString("multiAgent", "7");
    settings.setString("recStr", "1");
    settings.setString("openFlow", "1");
    // The network type comes back as the apn field of the card request.
    own.setNetworkType("4G");

    auto tab = std::make_unique<DisPayViewController>(own.context());
    tab->view()->resize(320, 387);
    tab->view()->show();
    // Five sections, from this context's recStr and openFlow.
    ASSERT_EQ(tab->tableView()->shownRowCount(), 5);

    ChildInputCell* brand = inputCell(*tab, 0);
    ASSERT_TRUE(brand);
    typeCard(brand, "1234567890", "98765");
    ASSERT_TRUE(RechargePlace::alert());
    // The confirmation names the context's number, not the process user's.
    EXPECT_EQ(RechargePlace::alert()->message(), "中国电信\n18912345678");
    RechargePlace::alert()->clickButtonAtIndex(0);
    ASSERT_TRUE(waitedFor("the brand card's answer", [&] { return !brand->isWaiting(); }));
    const auto card = place.server.lastRequestTo(RechargePlace::payPath());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->fieldOr("account"), "8001");
    EXPECT_EQ(card->fieldOr("multiAgent"), "7");
    EXPECT_EQ(card->fieldOr("apn"), "4G");

    ChildInputCell* topUp = inputCell(*tab, 4);
    ASSERT_TRUE(topUp);
    typeCard(topUp, "555", "666");
    ASSERT_TRUE(RechargePlace::alert());
    RechargePlace::alert()->clickButtonAtIndex(0);
    ASSERT_TRUE(waitedFor("the data card's answer", [&] { return !topUp->isWaiting(); }));
    const auto data = place.server.lastRequestTo(RechargePlace::payHostPath("cardpay.php"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->fieldOr("mobile"), "18912345678");
    // sign(mobile + card + password) with the context's number: "18912345678" + "555" + "666".
    EXPECT_EQ(data->fieldOr("md5"), place.sign("18912345678555666"));
}
