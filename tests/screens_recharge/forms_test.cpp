#include "platform/ui/NavigationController.h"
#include "screens/recharge/DisPayContentViewController.h"
#include "screens/recharge/PayContentViewController.h"
#include "screens/recharge/PayViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "RechargePlace.h"
#include "tests/support/HeldHttpServer.h"

namespace {

using platform::ui::Toast;

template <typename Form>
std::unique_ptr<Form> openForm(RechargePlace& place, int mode) {
    auto form = std::make_unique<Form>(place.services);
    form->setChongZhi_Type(mode);
    form->view();
    return form;
}

void fill(CardFormBase& form, const QString& card, const QString& password) {
    form.textField1()->setText(card);
    form.textField2()->setText(password);
}

void tapRecharge(CardFormBase& form) {
    ASSERT_EQ(form.navigationItem().right.title, "充值");
    if (form.navigationItem().right.enabled) form.navigationItem().right.action();
}

}  // namespace

TEST(CardForms, TheListOpensEachRowsForm) {
    RechargePlace place;
    auto* list = new PayViewController(place.services);
    platform::ui::NavigationController nav(list);
    nav.view();
    ASSERT_EQ(list->List_Array().size(), 5);
    EXPECT_EQ(list->List_Array()[2], (QPair<QString, QString>{"quindor", "飞讯充值卡"}));
    const struct {
        const char* title;
        bool button;
    } expected[] = {{"中国移动充值", true},
                    {"中国联通充值", true},
                    {"飞讯卡充值", true},
                    {"中国电信充值", true},
                    {"充值说明", false}};
    for (int row = 0; row < 5; ++row) {
        list->selectRow(row);
        auto* form = nav.topViewController();
        ASSERT_NE(form, list);
        EXPECT_EQ(form->title(), QString::fromUtf8(expected[row].title)) << row;
        EXPECT_EQ(!form->navigationItem().right.isEmpty(), expected[row].button) << row;
        EXPECT_EQ(qobject_cast<DisPayContentViewController*>(form) != nullptr, row == 2) << row;
        nav.popViewController(false);
    }
}

TEST(CardForms, OperatorFormSendsTheTypeAndTheAmountAsTyped) {
    const struct {
        int mode;
        const char* type;
        const char* money;
    } cases[] = {{1, "2", "50"}, {1, "2", ""}, {0, "1", "30"}, {3, "4", "abc"}, {2, "3", "100"}};
    for (const auto& c : cases) {
        RechargePlace place;
        auto form = openForm<PayContentViewController>(place, c.mode);
        fill(*form, "112233", "445566");
        form->textField3()->setText(c.money);
        tapRecharge(*form);
        EXPECT_EQ(form->HUD()->labelText(), "正在充值,请稍候...");
        ASSERT_TRUE(waitFor([&] { return !form->isRecharging(); }));
        const auto request = place.server.lastRequestTo(RechargePlace::payPath());
        ASSERT_TRUE(request);
        EXPECT_EQ(fieldNames(*request),
                  (std::vector<std::string>{"account", "password", "pin", "softid", "platform", "type", "money", "md5",
                                            "multiAgent", "apn", "version"}));
        EXPECT_EQ(request->fieldOr("type"), c.type);
        EXPECT_EQ(request->fieldOr("money", "absent"), c.money);
        EXPECT_EQ(request->fieldOr("pin"), "112233");
        EXPECT_EQ(request->fieldOr("password"), "445566");
        EXPECT_EQ(request->fieldOr("md5"), place.sign("8001" + place.softId() + "445566"));
        EXPECT_EQ(Toast::shownTexts(), QStringList{"充值成功"});
        EXPECT_TRUE(form->rechargeEnabled());
        // No reply empties the form.
        EXPECT_EQ(form->textField1()->text(), "112233");
    }
}

TEST(CardForms, BrandCardRepliesAndTheCertificateNumber) {
    const struct {
        const char* reply;  // nullptr: the demo server's own seven-field answer
        QStringList toasts;
        const char* cert;  // nullptr: not stored
    } cases[] = {
        {nullptr, {"充值成功"}, "C8001"},
        {"1|a|b|c|d|e|NEW|h", {"充值成功"}, "NEW"},
        {"1|a|b|c|d|e", {"充值成功"}, nullptr},
        {"0|卡已使用|b|c|d|e|NEW", {"卡已使用"}, nullptr},
        {"0", {}, nullptr},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        RechargePlace place;
        if (c.reply) place.server.scriptNext(RechargePlace::payPath(), localservice::Reply::text(c.reply));
        auto form = openForm<DisPayContentViewController>(place, 0);
        EXPECT_EQ(form->title(), "飞讯卡充值");
        fill(*form, "8888", "1234");
        tapRecharge(*form);
        EXPECT_FALSE(form->rechargeEnabled());
        ASSERT_TRUE(waitFor([&] { return !form->isRecharging(); }));
        EXPECT_TRUE(form->rechargeEnabled());
        EXPECT_EQ(Toast::shownTexts(), c.toasts) << (c.reply ? c.reply : "demo");
        EXPECT_EQ(platform::UserDefaults::standard().string("CERT_NUM"),
                  c.cert ? std::optional<QString>(QString::fromUtf8(c.cert)) : std::nullopt);
        const auto request = place.server.lastRequestTo(RechargePlace::payPath());
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fieldOr("type"), "3");
        EXPECT_EQ(request->fieldOr("money"), "10");
        EXPECT_EQ(request->fieldOr("cert", "absent"), "");
    }
}

TEST(CardForms, DataCardModeShowsAReplyOfExactlyTwoFields) {
    const struct {
        const char* reply;
        QStringList toasts;
    } cases[] = {{"1|已到账", {"已到账"}}, {"0|无效", {"无效"}}, {"1|a|b", {}}, {"1", {}}};
    for (const auto& c : cases) {
        RechargePlace place;
        place.server.scriptNext(RechargePlace::payHostPath("cardpay.php"), localservice::Reply::text(c.reply));
        auto form = openForm<DisPayContentViewController>(place, 1);
        EXPECT_EQ(form->title(), "流量卡充值");
        fill(*form, "5555", "6666");
        tapRecharge(*form);
        ASSERT_TRUE(waitFor([&] { return !form->isRecharging(); }));
        EXPECT_EQ(Toast::shownTexts(), c.toasts) << c.reply;
        const auto request = place.server.lastRequestTo(RechargePlace::payHostPath("cardpay.php"));
        ASSERT_TRUE(request);
        EXPECT_EQ(fieldNames(*request), (std::vector<std::string>{"mobile", "card", "pass", "md5"}));
        EXPECT_EQ(form->textField1()->text(), "5555");
    }
}

TEST(CardForms, WithoutABoundAccountNothingIsSent) {
    RechargePlace place;
    RechargePlace::setUser(RechargePlace::kNumber, "");
    auto brand = openForm<DisPayContentViewController>(place, 0);
    fill(*brand, "1", "2");
    tapRecharge(*brand);
    auto* alert = RechargePlace::alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提醒");
    EXPECT_EQ(alert->message(), "请先绑定账户在操作.");
    EXPECT_EQ(alert->buttonTitles(), QStringList{"确  定"});
    alert->clickButtonAtIndex(0);
    // The brand form's button stays off until the form is opened again.
    EXPECT_FALSE(brand->rechargeEnabled());
    EXPECT_FALSE(brand->HUD());

    auto unicom = openForm<PayContentViewController>(place, 1);
    fill(*unicom, "1", "2");
    tapRecharge(*unicom);
    ASSERT_TRUE(RechargePlace::alert());
    RechargePlace::alert()->clickButtonAtIndex(0);
    EXPECT_TRUE(unicom->rechargeEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(place.server.requests().empty());
}

TEST(CardForms, OneTapSendsOneRequestAndAFailureFreesTheButton) {
    RechargePlace place;
    HeldHttpServer held;
    services::GlobalVar::sharedInstance().setRequestIp(held.baseUrl() + "/api/user2.0");
    auto form = openForm<PayContentViewController>(place, 0);
    fill(*form, "1", "2");
    tapRecharge(*form);
    tapRecharge(*form);
    form->ChongZhi();
    ASSERT_TRUE(waitFor([&] { return held.heldCount() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(held.heldCount(), 1);
    EXPECT_FALSE(form->rechargeEnabled());
    // A dropped connection: the failure toast, and the button works again.
    services::GlobalVar::sharedInstance().setRequestIp(place.base() + "/api/user2.0");
    place.server.scriptAlways(RechargePlace::payPath(), localservice::Reply::dropped());
    form.reset();  // a form closed while its request is held hears nothing of it
    held.answerAll("1");
    waitFor([&] { return held.openCount() == 0; }, 2000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Toast::shownTexts().isEmpty());

    auto again = openForm<PayContentViewController>(place, 0);
    fill(*again, "1", "2");
    tapRecharge(*again);
    ASSERT_TRUE(waitFor([&] { return !again->isRecharging(); }));
    EXPECT_EQ(Toast::shownTexts(), QStringList{"网络不通或者连接超时"});
    EXPECT_TRUE(again->rechargeEnabled());
}

TEST(CardForms, EditingLowFieldsMakesTheContentTaller) {
    RechargePlace place;
    auto brand = openForm<DisPayContentViewController>(place, 0);
    EXPECT_EQ(brand->contentSize(), QSize(0, 0));
    brand->textFieldDidBeginEditing(brand->textField2());
    EXPECT_EQ(brand->contentSize(), QSize(320, 600));
    auto unicom = openForm<PayContentViewController>(place, 1);
    unicom->textFieldDidBeginEditing(unicom->textField1());
    EXPECT_EQ(unicom->contentSize(), QSize(320, 480));
    unicom->textFieldDidBeginEditing(unicom->textField3());
    EXPECT_EQ(unicom->contentSize(), QSize(320, 600));
    EXPECT_EQ(
        unicom->SiliwenTextView()->text(),
        "此卡为中国联通发行，卡号15位，密码19位。所填金额必须与充值卡面额一致，否则由此带来的损失，本公司概不负责。");
}
