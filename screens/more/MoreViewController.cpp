#include "screens/more/MoreViewController.h"

#include "platform/core/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "screens/more/AccountLogout.h"
#include "screens/more/BalanceQuery.h"
#include "screens/more/GroupedMenuView.h"
#include "screens/more/InfoPageRequest.h"
#include "screens/more/MoreScreens.h"
#include "screens/more/ServiceLinks.h"
#include "services/state/GlobalVar.h"
#include "services/state/LoginState.h"
#include "services/net/UpdateCheck.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using services::GlobalVar;

namespace {

const QString kQuerying = QStringLiteral("正在查询,请稍候...");
const QString kNetworkFailure = QStringLiteral("网络不通或者连接超时");

// Calls the handler when the widget is tapped.
class TapCatcher : public QObject {
public:
    TapCatcher(QWidget* target, std::function<void()> onTap) : QObject(target), onTap_(std::move(onTap)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The handler may delete the widget this filter belongs to.
            QMetaObject::invokeMethod(parent(), onTap_, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

MoreViewController::MoreViewController(QObject* parent)
    : ViewControllerBase(parent), http_(new platform::HttpClient(this)), balance_(*http_) {
    setTitle(QStringLiteral("更多"));
}

void MoreViewController::viewDidLoad() {
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    dataTableView_ = new GroupedMenuView(view());
    layout->addWidget(dataTableView_);

    QStringList third = {QStringLiteral("资费说明"), QStringLiteral("在线升级"), QStringLiteral("访问官网")};
    if (MoreScreens::hasQrCard()) third << QStringLiteral("软件名片");
    third << QStringLiteral("关于我们") << QStringLiteral("帮助中心") << QStringLiteral("本地区号设置")
          << QStringLiteral("拨打设置") << QStringLiteral("通话记录");
    rows_ = {{QStringLiteral("最新优惠"), QStringLiteral("推荐好友")},
             {QStringLiteral("查询余额"), QStringLiteral("修改密码"), QStringLiteral("注销账号")},
             third};
    dataTableView_->setSections(rows_, GlobalVar::getVersion(), [this](int s, int r) { didSelectRow(s, r); });

    if (ServiceLinks::hasCustomerService()) setRightBarButton({QStringLiteral("呼叫客服"), {}, [this] { CallKeFu(); }});
}

void MoreViewController::viewWillAppear(bool) {
    // No overlay survives a return to the tab.
    ClearHUD();
}

void MoreViewController::didSelectRow(int section, int row) {
    if (section < 0 || section >= rows_.size() || row < 0 || row >= rows_[section].size()) return;
    const QString title = rows_[section][row];
    if (title == QStringLiteral("资费说明"))
        queryMore(2);
    else if (title == QStringLiteral("帮助中心"))
        queryMore(4);
    else if (title == QStringLiteral("关于我们"))
        queryMore(5);
    else if (title == QStringLiteral("最新优惠"))
        queryMore(7);
    else if (title == QStringLiteral("推荐好友"))
        queryMore(8);
    else if (title == QStringLiteral("查询余额"))
        queryMoney();
    else if (title == QStringLiteral("修改密码"))
        pushScreen(MoreScreens::make(MoreScreens::PasswordChange));
    else if (title == QStringLiteral("注销账号"))
        confirmLogout();
    else if (title == QStringLiteral("在线升级"))
        updateVersion();
    else if (title == QStringLiteral("访问官网"))
        visitWebsite();
    else if (title == QStringLiteral("软件名片"))
        showQrCard();
    else if (title == QStringLiteral("本地区号设置"))
        pushScreen(MoreScreens::make(MoreScreens::AreaCode));
    else if (title == QStringLiteral("拨打设置"))
        pushScreen(MoreScreens::make(MoreScreens::DialSettings));
    else if (title == QStringLiteral("通话记录"))
        pushScreen(MoreScreens::make(MoreScreens::CallHistory));
}

void MoreViewController::pushScreen(platform::ui::ViewControllerBase* screen) {
    if (!screen) return;
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

bool MoreViewController::requireAccount() {
    if (services::LoginState::hasBoundAccount()) return true;
    platform::ui::AlertView::remind(QStringLiteral("请先绑定账户在操作."));
    return false;
}

// ---- overlays ----

void MoreViewController::showInfo(const QString& text) {
    ClearHUD();
    HUD_ = platform::ui::ProgressOverlay::showOn(view(), text);
    QFont font = HUD_->font();
    font.setPixelSize(12);
    HUD_->setLabelFont(font);
}

void MoreViewController::ClearHUD() {
    if (!HUD_) return;
    HUD_->hideOverlay(true);
    HUD_ = nullptr;
}

// ---- information pages ----

void MoreViewController::queryMore(int type) {
    showInfo(kQuerying);
    InfoPageRequest::send(
        *http_, type, [this](int asked, const platform::HttpResponse& r) { getMsgSuccess1(asked, r); },
        [this](const platform::HttpResponse& r) { getMsgFail(r); });
}

void MoreViewController::getMsgSuccess1(int type, const platform::HttpResponse& response) {
    ClearHUD();
    const QString reply = response.text();
    if (reply.isEmpty() || !InfoPageRequest::isPageType(type)) return;
    pushScreen(
        MoreScreens::makeInformationPage(InfoPageRequest::pageText(reply), InfoPageRequest::offersInvitation(type)));
}

void MoreViewController::getMsgFail(const platform::HttpResponse&) {
    ClearHUD();
    platform::ui::Toast::show(kNetworkFailure, view());
}

QString MoreViewController::NSScanner(const QString& text) {
    return InfoPageRequest::cleaned(text);
}

// ---- balance ----

void MoreViewController::queryMoney() {
    if (!requireAccount()) return;
    showInfo(kQuerying);
    balance_.send([this](const platform::HttpResponse& r) { checkBalanceSuccess(r); },
                  [this](const platform::HttpResponse& r) { checkBalanceFail(r); });
}

void MoreViewController::checkBalanceSuccess(const platform::HttpResponse& response) {
    ClearHUD();
    const auto outcome = balance_.answered(response);
    switch (outcome.kind) {
    case BalanceQuery::Outcome::Kind::Nothing:
        break;
    case BalanceQuery::Outcome::Kind::Balance:
        ShowYuE(outcome.text);
        break;
    case BalanceQuery::Outcome::Kind::Refused:
        platform::ui::Toast::show(QStringLiteral("查询失败!"), view());
        break;
    }
}

void MoreViewController::checkBalanceFail(const platform::HttpResponse& response) {
    ClearHUD();
    balance_.failed(response);
}

void MoreViewController::ShowYuE(const QString& text) {
    ClearHUD();
    auto* overlay = new platform::ui::ProgressOverlay(view());
    overlay->setMode(platform::ui::ProgressOverlay::Mode::Text);
    overlay->setDetailsLabelText(text);
    QFont font = overlay->font();
    font.setPixelSize(16);
    overlay->setDetailsLabelFont(font);
    overlay->setRemoveFromSuperViewOnHide(true);
    HUD_ = overlay;
    new TapCatcher(overlay, [this] { ClearHUD(); });
    overlay->showOverlay(true);
}

// ---- upgrade ----

void MoreViewController::updateVersion() {
    if (!requireAccount()) return;
    showInfo(kQuerying);
    services::UpdateCheck::send(
        *http_, [this](const platform::HttpResponse& r) { updateSuccess(r); },
        [this](const platform::HttpResponse& r) { updateFail(r); });
}

void MoreViewController::updateSuccess(const platform::HttpResponse& response) {
    using services::UpdateCheck;
    const UpdateCheck::Outcome outcome = UpdateCheck::outcomeOf(response);
    if (outcome.result == UpdateCheck::Result::Current) {
        if (!HUD_) return;
        HUD_->setMode(platform::ui::ProgressOverlay::Mode::CustomView);
        HUD_->setCustomPicture(
            platform::Paths::pathForResource(QStringLiteral("37x-Checkmark"), QStringLiteral("png")));
        HUD_->setLabelText(QStringLiteral("已经是最新版本"));
        HUD_->hideOverlay(true, 2000);
        HUD_ = nullptr;
        return;
    }
    ClearHUD();
    if (outcome.result == UpdateCheck::Result::OfferWithoutLink) {
        qInfo() << "update offer without a link ignored";
        return;
    }
    updateUrl_ = outcome.link;
    QPointer<MoreViewController> self(this);
    auto* alert = new platform::ui::AlertView(
        QStringLiteral("更新"), QStringLiteral("发现新版本，需要更新吗？"), QString(),
        {QStringLiteral("确定"), QStringLiteral("取消")}, [self](int index) {
            if (!self || index != 0) return;
            if (UpdateCheck::isWebLink(self->updateUrl_))
                platform::ui::UrlOpener::openOrTell(self->updateUrl_, self->view());
            else  // an update is a download: no dialler, no messages, no files
                platform::ui::Toast::show(QStringLiteral("没有可以打开 %1 的程序").arg(self->updateUrl_), self->view());
        });
    alert->setTag(kUpdateAlertTag);
    alert->show();
}

void MoreViewController::updateFail(const platform::HttpResponse&) {
    ClearHUD();
    platform::ui::Toast::show(kNetworkFailure, view());
}

// ---- log-out, web site, customer service ----

void MoreViewController::confirmLogout() {
    QPointer<MoreViewController> self(this);
    auto* alert =
        new platform::ui::AlertView(QStringLiteral("确认"), QStringLiteral("确定要“注销账号”退出吗?"), QString(),
                                    {QStringLiteral("退出"), QStringLiteral("取消")}, [self](int index) {
                                        if (self && index == 0) self->logout();
                                    });
    alert->setTag(kLogoutAlertTag);
    alert->show();
}

void MoreViewController::logout() {
    AccountLogout::logOut();
}

QString MoreViewController::websiteAddress(const QString& webAdd) {
    return ServiceLinks::websiteAddress(webAdd);
}

void MoreViewController::visitWebsite() {
    const QString address = ServiceLinks::website();
    if (!platform::ui::UrlOpener::openOrTell(address, view()))
        qWarning().noquote() << "web site address not opened:" << address;
}

void MoreViewController::CallKeFu() {
    platform::ui::UrlOpener::openOrTell(ServiceLinks::customerServiceCall(), view());
}

// ---- QR card ----

void MoreViewController::showQrCard() {
    if (mingpianView_) return;
    QWidget* host = view();
    if (auto* tabs = tabBarController()) host = tabs->view();
    QWidget* card = MoreScreens::makeQrCard(host);
    if (!card) return;
    card->setGeometry(host->rect());
    mingpianView_ = card;
    new TapCatcher(card, [this] { viewRemove(); });
    // The menu grows while the tab bar is away, which would pull a menu
    // scrolled to its end back up; the place is put back on closing.
    menuScrollBeforeCard_ = dataTableView_->verticalScrollBar()->value();
    hideTabBarController(tabBarController());
    card->show();
    card->raise();
}

void MoreViewController::viewRemove() {
    showTabBarController(tabBarController());
    if (mingpianView_) {
        mingpianView_->deleteLater();
        // Once the tab bar's return has given the menu its height back.
        const int scroll = menuScrollBeforeCard_;
        QMetaObject::invokeMethod(
            dataTableView_, [menu = dataTableView_, scroll] { menu->verticalScrollBar()->setValue(scroll); },
            Qt::QueuedConnection);
    }
    mingpianView_ = nullptr;
}

void MoreViewController::hideTabBarController(platform::ui::TabBarController* tabs) {
    if (tabs) tabs->setTabBarHidden(true);
}

void MoreViewController::showTabBarController(platform::ui::TabBarController* tabs) {
    if (tabs) tabs->setTabBarHidden(false);
}
