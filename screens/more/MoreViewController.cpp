#include "screens/more/MoreViewController.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "screens/more/GroupedMenuView.h"
#include "screens/more/TapCatcher.h"
#include "services/state/LoginState.h"
#include "services/state/ServiceContext.h"

#include <QDebug>
#include <QScrollBar>
#include <QVBoxLayout>

using services::UpgradeOffer;

namespace {
const QString kQuerying = QStringLiteral("正在查询,请稍候...");
const QString kNetworkFailure = QStringLiteral("网络不通或者连接超时");
}  // namespace

MoreViewController::MoreViewController(const services::ServiceContext& context, MoreScreens screens,
                                       AccountLogout logout, ServiceLinks links, QObject* parent)
    : ViewControllerBase(parent),
      context_(context),
      screens_(std::move(screens)),
      logout_(std::move(logout)),
      links_(std::move(links)),
      http_(new platform::HttpClient(this)),
      pages_(*http_, context),
      balance_(*http_, context),
      upgradeAlerts_([this] { return view(); }),
      // Asked by the user: the offer is made at any hour.
      upgrade_(*http_, UpgradeOffer::Hours::Any, context, upgradeAlerts_) {
    setTitle(QStringLiteral("更多"));
}

void MoreViewController::viewDidLoad() {
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    dataTableView_ = new GroupedMenuView(view());
    layout->addWidget(dataTableView_);
    menu_ = MoreMenu::rows(context_.settings(),
                           {.infoPage = [this](int type) { queryMore(type); },
                            .balance = [this] { queryMoney(); },
                            .logout = [this] { confirmLogout(); },
                            .upgrade = [this] { updateVersion(); },
                            .website = [this] { visitWebsite(); },
                            .qrCard = [this] { showQrCard(); },
                            .push = [this](MoreScreens::Screen screen) { pushScreen(screens_.make(screen)); }});
    titles_ = MoreMenu::titles(menu_);
    const QString version = QStringLiteral("版本号 %1").arg(context_.bundleVersion());
    dataTableView_->setSections(titles_, version, [this](int s, int r) { didSelectRow(s, r); });
    if (links_.hasCustomerService()) setRightBarButton({QStringLiteral("呼叫客服"), {}, [this] { CallKeFu(); }});
}

void MoreViewController::viewWillAppear(bool) {
    // No overlay survives a return to the tab.
    ClearHUD();
}

void MoreViewController::didSelectRow(int section, int row) {
    if (section < 0 || section >= menu_.size() || row < 0 || row >= menu_[section].size()) return;
    menu_[section][row].run();
}

void MoreViewController::pushScreen(platform::ui::ViewControllerBase* screen) {
    if (!screen) return;
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

bool MoreViewController::requireAccount() {
    if (services::LoginState::hasBoundAccount(context_.settings())) return true;
    platform::ui::AlertView::remind(QStringLiteral("请先绑定账户在操作."));
    return false;
}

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

void MoreViewController::queryMore(int type) {
    showInfo(kQuerying);
    pages_.send(
        type, [this](int asked, const platform::HttpResponse& r) { getMsgSuccess1(asked, r); },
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

void MoreViewController::queryMoney() {
    if (!requireAccount()) return;
    showInfo(kQuerying);
    balance_.send([this](const platform::HttpResponse& r) { checkBalanceSuccess(r); },
                  [this](const platform::HttpResponse& r) { checkBalanceFail(r); });
}

void MoreViewController::checkBalanceSuccess(const platform::HttpResponse& response) {
    ClearHUD();
    const auto outcome = balance_.answered(response);
    if (outcome.kind == BalanceQuery::Outcome::Kind::Balance) ShowYuE(outcome.text);
    if (outcome.kind == BalanceQuery::Outcome::Kind::Refused)
        platform::ui::Toast::show(QStringLiteral("查询失败!"), view());
}

void MoreViewController::checkBalanceFail(const platform::HttpResponse& response) {
    ClearHUD();
    balance_.failed(response);
}

void MoreViewController::updateVersion() {
    if (!requireAccount()) return;
    showInfo(kQuerying);
    upgrade_.check([this](UpgradeOffer::Answer answer) { upgradeAnswered(answer); });
}

void MoreViewController::upgradeAnswered(UpgradeOffer::Answer answer) {
    if (answer == UpgradeOffer::Answer::Current && HUD_) {
        HUD_->setMode(platform::ui::ProgressOverlay::Mode::CustomView);
        HUD_->setCustomPicture(
            platform::Paths::pathForResource(QStringLiteral("37x-Checkmark"), QStringLiteral("png")));
        HUD_->setLabelText(QStringLiteral("已经是最新版本"));
        HUD_->hideOverlay(true, 2000);
        HUD_ = nullptr;
        return;
    }
    ClearHUD();
    if (answer == UpgradeOffer::Answer::Failed) platform::ui::Toast::show(kNetworkFailure, view());
}

void MoreViewController::confirmLogout() {
    QPointer<MoreViewController> self(this);
    auto* alert =
        new platform::ui::AlertView(QStringLiteral("确认"), QStringLiteral("确定要“注销账号”退出吗?"), QString(),
                                    {QStringLiteral("退出"), QStringLiteral("取消")}, [self](int index) {
                                        if (self && index == 0) self->logout_.logOut();
                                    });
    alert->setTag(kLogoutAlertTag);
    alert->show();
}

void MoreViewController::visitWebsite() {
    const QString address = links_.website();
    if (!platform::ui::UrlOpener::openOrTell(address, view()))
        qWarning().noquote() << "web site address not opened:" << address;
}

void MoreViewController::CallKeFu() {
    const QString call = links_.customerServiceCall();
    if (call.isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("没有客服电话号码"), view());
        return;
    }
    platform::ui::UrlOpener::openOrTell(call, view());
}

void MoreViewController::showQrCard() {
    if (mingpianView_) return;
    QWidget* host = view();
    if (auto* tabs = tabBarController()) host = tabs->view();
    QWidget* card = MoreScreens::makeQrCard(host);
    card->setGeometry(host->rect());
    mingpianView_ = card;
    new TapCatcher(card, [this] { viewRemove(); });
    // The menu grows while the tab bar is away, which would pull a menu
    // scrolled to its end back up; the place is put back on closing.
    menuScrollBeforeCard_ = dataTableView_->verticalScrollBar()->value();
    setTabBarHidden(true);
    card->show();
    card->raise();
}

void MoreViewController::viewRemove() {
    setTabBarHidden(false);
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

void MoreViewController::setTabBarHidden(bool hidden) {
    if (auto* tabs = tabBarController()) tabs->setTabBarHidden(hidden);
}
