#include "screens/more/MoreViewController.h"

#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "screens/more/BalanceText.h"
#include "screens/more/GroupedMenuView.h"
#include "screens/more/MoreScreens.h"
#include "services/state/BalanceReply.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"
#include "services/net/ServerNotice.h"
#include "services/net/UpdateCheck.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QScrollBar>
#include <QVBoxLayout>

using services::BusinessRequest;
using services::GlobalVar;

namespace {

const QString kQuerying = QStringLiteral("正在查询,请稍候...");
const QString kNetworkFailure = QStringLiteral("网络不通或者连接超时");

QString stored(const char* key) {
    return platform::UserDefaults::standard().string(QString::fromLatin1(key)).value_or(QString());
}

bool isPageType(int type) {
    return type == 2 || type == 4 || type == 5 || type == 7 || type == 8;
}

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
    : ViewControllerBase(parent), http_(new platform::HttpClient(this)) {
    setTitle(QStringLiteral("更多"));
}

void MoreViewController::viewDidLoad() {
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    dataTableView_ = new GroupedMenuView(view());
    layout->addWidget(dataTableView_);

    QStringList third = {QStringLiteral("资费说明"), QStringLiteral("在线升级"), QStringLiteral("访问官网")};
    if (stored(keys::QrCodeStr).size() >= 4) third << QStringLiteral("软件名片");
    third << QStringLiteral("关于我们") << QStringLiteral("帮助中心") << QStringLiteral("本地区号设置")
          << QStringLiteral("拨打设置") << QStringLiteral("通话记录");
    rows_ = {{QStringLiteral("最新优惠"), QStringLiteral("推荐好友")},
             {QStringLiteral("查询余额"), QStringLiteral("修改密码"), QStringLiteral("注销账号")},
             third};
    dataTableView_->setSections(rows_, GlobalVar::getVersion(), [this](int s, int r) { didSelectRow(s, r); });

    if (platform::UserDefaults::standard().contains(QString::fromLatin1(keys::KefuCall)))
        setRightBarButton({QStringLiteral("呼叫客服"), {}, [this] { CallKeFu(); }});
}

void MoreViewController::viewWillAppear(bool) {
    // No overlay survives a return to the tab.
    ClearHUD();
}

void MoreViewController::didSelectRow(int section, int row) {
    if (section < 0 || section >= rows_.size() || row < 0 || row >= rows_[section].size()) return;
    const QString title = rows_[section][row];
    if (title == QStringLiteral("资费说明")) queryMore(2);
    else if (title == QStringLiteral("帮助中心")) queryMore(4);
    else if (title == QStringLiteral("关于我们")) queryMore(5);
    else if (title == QStringLiteral("最新优惠")) queryMore(7);
    else if (title == QStringLiteral("推荐好友")) queryMore(8);
    else if (title == QStringLiteral("查询余额")) queryMoney();
    else if (title == QStringLiteral("修改密码")) pushScreen(MoreScreens::make(MoreScreens::PasswordChange));
    else if (title == QStringLiteral("注销账号")) confirmLogout();
    else if (title == QStringLiteral("在线升级")) updateVersion();
    else if (title == QStringLiteral("访问官网")) visitWebsite();
    else if (title == QStringLiteral("软件名片")) showQrCard();
    else if (title == QStringLiteral("本地区号设置")) pushScreen(MoreScreens::make(MoreScreens::AreaCode));
    else if (title == QStringLiteral("拨打设置")) pushScreen(MoreScreens::make(MoreScreens::DialSettings));
    else if (title == QStringLiteral("通话记录")) pushScreen(MoreScreens::make(MoreScreens::CallHistory));
}

void MoreViewController::pushScreen(platform::ui::ViewControllerBase* screen) {
    if (!screen) return;
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
    else delete screen;
}

bool MoreViewController::requireAccount() {
    if (platform::UserDefaults::standard().contains(QString::fromLatin1(keys::LoginUserNumber))) return true;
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
    const QString mobile = BusinessRequest::mobile();
    const QString typeText = QString::number(type);
    auto request = BusinessRequest::businessForm(QStringLiteral("getmsg.php"));
    request.addField(QStringLiteral("mobile"), mobile)
        .addField(QStringLiteral("softid"), BusinessRequest::softId())
        .addField(QStringLiteral("type"), typeText)
        .addField(QStringLiteral("md5"), services::RequestSigner::sign({mobile, typeText, BusinessRequest::softId()}))
        .addField(QStringLiteral("multiAgent"), BusinessRequest::multiAgent())
        .addField(QStringLiteral("apn"), BusinessRequest::apn())
        .addField(QStringLiteral("version"), BusinessRequest::version());
    // Each request keeps the page type it asked for, so two requests that
    // overlap open each its own page.
    http_->send(
        request, [this, type](const platform::HttpResponse& r) { getMsgSuccess1(type, r); },
        [this](const platform::HttpResponse& r) { getMsgFail(r); });
}

void MoreViewController::getMsgSuccess1(int type, const platform::HttpResponse& response) {
    ClearHUD();
    const QString reply = response.text();
    if (reply.isEmpty() || !isPageType(type)) return;
    const QStringList fields = BusinessRequest::splitReply(reply);
    QString content;
    if (BusinessRequest::isSuccess(fields) && fields.size() > 1) content = NSScanner(fields.at(1));
    pushScreen(MoreScreens::makeInformationPage(content, type == 8));
}

void MoreViewController::getMsgFail(const platform::HttpResponse&) {
    ClearHUD();
    platform::ui::Toast::show(kNetworkFailure, view());
}

QString MoreViewController::NSScanner(const QString& text) {
    return ServerNotice::NSScanner(text);
}

// ---- balance ----

void MoreViewController::queryMoney() {
    if (!requireAccount()) return;
    startTime_ = GlobalVar::getTimeChuo();
    showInfo(kQuerying);
    services::BalanceReply::request().send(
        *http_, [this](const platform::HttpResponse& r) { checkBalanceSuccess(r); },
        [this](const platform::HttpResponse& r) { checkBalanceFail(r); });
}

void MoreViewController::checkBalanceSuccess(const platform::HttpResponse& response) {
    ClearHUD();
    endTime_ = GlobalVar::getTimeChuo();
    const QString reply = response.text();
    if (reply.isEmpty()) {
        GlobalVar::writeTheInfoToTheLocal(BusinessRequest::emptyReplyLine());
        return;
    }
    GlobalVar::writeTheInfoToTheLocal(BusinessRequest::timingLine(
        QStringLiteral("balance"), response.url,
        GlobalVar::preRequestTimeAndAfterRequestTime(startTime_, endTime_)));
    const auto balance = services::BalanceReply::parse(reply);
    if (!balance) return;
    if (balance->succeeded()) {
        ShowYuE(BalanceText::text(balance->amount(), balance->date()));
    } else {
        platform::ui::Toast::show(QStringLiteral("查询失败!"), view());
    }
}

void MoreViewController::checkBalanceFail(const platform::HttpResponse& response) {
    ClearHUD();
    GlobalVar::writeTheInfoToTheLocal(BusinessRequest::failureLine(response.url));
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
        HUD_->setCustomPicture(platform::Paths::pathForResource(QStringLiteral("37x-Checkmark"), QStringLiteral("png")));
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
    auto* alert = new platform::ui::AlertView(QStringLiteral("更新"), QStringLiteral("发现新版本，需要更新吗？"),
                                              QString(), {QStringLiteral("确定"), QStringLiteral("取消")},
                                              [self](int index) {
                                                  if (!self || index != 0) return;
                                                  if (UpdateCheck::isWebLink(self->updateUrl_))
                                                      platform::ui::UrlOpener::openOrTell(self->updateUrl_, self->view());
                                                  else
                                                      qWarning().noquote() << "update link refused:" << self->updateUrl_;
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
    auto* alert = new platform::ui::AlertView(QStringLiteral("确认"), QStringLiteral("确定要“注销账号”退出吗?"), QString(),
                                              {QStringLiteral("退出"), QStringLiteral("取消")}, [self](int index) {
                                                  if (self && index == 0) self->logout();
                                              });
    alert->setTag(kLogoutAlertTag);
    alert->show();
}

void MoreViewController::logout() {
    MoreScreens::stopEngineWhenAccountFetched();
    auto& defaults = platform::UserDefaults::standard();
    for (const char* key : keys::LogoutRemovals) defaults.remove(QString::fromLatin1(key));
    defaults.synchronize();
    MoreScreens::showBindingScreen();
}

QString MoreViewController::websiteAddress(const QString& webAdd) {
    const QString address = webAdd.trimmed();
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return address;
    return QStringLiteral("http://%1").arg(address);
}

void MoreViewController::visitWebsite() {
    const QString address = websiteAddress(stored(keys::WebAdd));
    if (!platform::ui::UrlOpener::openOrTell(address, view()))
        qWarning().noquote() << "web site address not opened:" << address;
}

void MoreViewController::CallKeFu() {
    platform::ui::UrlOpener::openOrTell(QStringLiteral("tel:%1").arg(stored(keys::KefuCall)), view());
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
