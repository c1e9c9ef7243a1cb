#include "shell/tabs/ViewController.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "services/db/BrevinDAO.h"
#include "services/net/ServerNotice.h"
#include "services/net/UpdateCheck.h"
#include "services/state/Clock.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/NumberText.h"
#include "shell/call/Common.h"
#include "shell/tabs/AnswerPictures.h"
#include "shell/tabs/DirectDialAccount.h"
#include "shell/tabs/EditableDatabase.h"
#include "shell/tabs/NoticeFeed.h"
#include "shell/tabs/TabScreens.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace {
QPointer<ViewController> g_shared;

platform::ui::NavigationController* inNavigation(platform::ui::ViewControllerBase* screen) {
    auto* nav = new platform::ui::NavigationController(screen);
    nav->tabBarItem() = screen->tabBarItem();
    return nav;
}

void setTabItem(platform::ui::ViewControllerBase* tab, const QString& title, const QString& image) {
    tab->tabBarItem().title = title;
    tab->tabBarItem().imagePath = platform::Paths::pathForResource(image, QStringLiteral("png"));
}

bool answersTo(QObject* object, const char* signature) {
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}
}  // namespace

ViewController::ViewController(QObject* parent)
    : platform::ui::ViewControllerBase(parent), http_(new platform::HttpClient(this)) {
    g_shared = this;
}

ViewController::~ViewController() {
    // The first-use build reports its progress through the main thread and
    // waits for it there, so it is let finish before the screen goes. Only
    // those calls are served here: other posted events may be for widgets
    // of a window that is itself being destroyed around this screen.
    while (HUD_ && HUD_->isWorking()) {
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        QThread::msleep(2);
    }
    if (HUD_) delete HUD_.data();
}

ViewController* ViewController::sharedInstance() {
    return g_shared.data();
}

void ViewController::setDatabaseForTesting(std::function<BrevinDAO&()> source) {
    EditableDatabase::setDatabaseForTesting(std::move(source));
}

void ViewController::resetEngineStartForTesting() {
    DirectDialAccount::resetEngineStartForTesting();
}

void ViewController::loadView() {
    tabBarController_ = new platform::ui::TabBarController(this);
    tabBarController_->setParentViewController(this);
    QWidget* page = tabBarController_->view();
    page->resize(platform::ui::Screen::width, platform::ui::Screen::height);
    page->setObjectName("mainTabs");
    setView(page);
}

void ViewController::viewDidLoad() {
    tabBarController_->setTabBarBackgroundPattern(
        platform::Paths::pathForResource(QStringLiteral("bg_tabbar"), QStringLiteral("png")));
    buildTabs();
    // Every tap counts, the current tab's too: a tap on the dial pad's tab
    // shows or hides its keys. Asked before the switch, so the pad's own
    // appearance (which shows the keys) comes after the toggle.
    tabBarController_->setShouldSelect([this](int index) {
        tabSelected(index);
        return true;
    });
    getDirectCallInfo();
    getjietingIm();
    getSysInfro();
    updateVersion();
}

void ViewController::buildTabs() {
    using Tab = TabScreens::Tab;
    // The tabs the screen starts with: the dial pad first, More last.
    QList<platform::ui::ViewControllerBase*> tabs{
        inNavigation(TabScreens::make(Tab::DialPad, QStringLiteral("拨号"), QStringLiteral("keyboard"))),
        inNavigation(TabScreens::make(Tab::More, QStringLiteral("更多"), QStringLiteral("more")))};

    // Contacts at 1, recharge at 2; a VIP web page, when configured, at 2
    // before recharge.
    auto* contacts = inNavigation(TabScreens::make(Tab::Contacts, QStringLiteral("联系人"), QStringLiteral("adb")));
    auto* recharge =
        inNavigation(TabScreens::make(Tab::Recharge, QStringLiteral("账户充值"), QStringLiteral("chongzhi2")));
    tabs.insert(1, contacts);
    tabs.insert(2, recharge);
    const QString vipName = platform::UserDefaults::standard().stringOr(keys::VipName, QString());
    platform::ui::ViewControllerBase* vip = nullptr;
    if (!vipName.isEmpty()) {
        vip = inNavigation(TabScreens::make(Tab::VipWeb, vipName, QStringLiteral("web")));
        tabs.insert(2, vip);
    }
    tabBarController_->setViewControllers(tabs);

    setTabItem(contacts, QStringLiteral("联系人"), QStringLiteral("adb"));
    if (vip) setTabItem(vip, vipName, QStringLiteral("web"));
    setTabItem(recharge, QStringLiteral("账户充值"), QStringLiteral("chongzhi2"));
    tabBarController_->setViewControllers(tabBarController_->viewControllers());  // redraw the bar's items
}

void ViewController::forwardAppearance(bool appearing, bool begin, bool animated) {
    if (!tabBarController_) return;
    if (begin)
        tabBarController_->beginAppearance(appearing, animated);
    else
        tabBarController_->endAppearance(appearing, animated);
}

void ViewController::viewWillAppear(bool /*animated*/) {
    if (tabBarController_) reloadCallRecords(tabBarController_->selectedViewController());
}

void ViewController::viewDidAppear(bool /*animated*/) {
    if (isInited_) return;
    isInited_ = true;
    initBrevinData();
}

void ViewController::reloadCallRecords(platform::ui::ViewControllerBase* tab) {
    auto* nav = qobject_cast<platform::ui::NavigationController*>(tab);
    if (!nav) return;
    platform::ui::ViewControllerBase* visible = nav->topViewController();
    if (TabScreens::reloadCallRecords(visible)) return;
    if (answersTo(visible, "reloadCallRecords()")) QMetaObject::invokeMethod(visible, "reloadCallRecords");
}

void ViewController::tabSelected(int index) {
    platform::ui::ViewControllerBase* tab = tabBarController_->viewControllers().value(index);
    reloadCallRecords(tab);
    if (index == 0) {
        auto* nav = qobject_cast<platform::ui::NavigationController*>(tab);
        platform::ui::ViewControllerBase* visible = nav ? nav->topViewController() : nullptr;
        if (TabScreens::showKeyboard(visible)) return;
        if (answersTo(visible, "showKeyboard()")) QMetaObject::invokeMethod(visible, "showKeyboard");
    }
}

void ViewController::personPickerDidChoosePhone(const QString& phone, const QString& lastName,
                                                const QString& firstName) {
    personPhone_ = services::NumberText::cleaned(phone, services::NumberText::kDashPlus);
    if (!lastName.isEmpty() && !firstName.isEmpty())
        userName_ = lastName + QLatin1Char(' ') + firstName;
    else
        userName_ = lastName.isEmpty() ? firstName : lastName;
    showCallTypeView();
}

void ViewController::showCallTypeView() {
    Common::showCallTypeView(personPhone_, userName_, Common::nameOrNumber(userName_, personPhone_));
}

// ---- database and contact index ----

bool ViewController::createEditableCopyOfDatabaseIfNeeded() {
    lastCopy_ = EditableDatabase::createIfNeeded();
    return lastCopy_ == DatabaseCopy::Copied;
}

void ViewController::initBrevinData() {
    const bool firstUse = createEditableCopyOfDatabaseIfNeeded();
    if (lastCopy_ == DatabaseCopy::Failed) return;  // no database to index; tried again next start
    BrevinDAO& dao = EditableDatabase::database();
    if (!firstUse) {
        dao.initBrevinData(nullptr);
        return;
    }
    progressTexts_.clear();
    HUD_ = new platform::ui::ProgressOverlay(view());
    HUD_->setLabelText(QStringLiteral("正在为第一次使用准备索引..."));
    QPointer<ViewController> self(this);
    HUD_->setHiddenHandler([self] {
        if (!self || !self->HUD_) return;
        self->HUD_->deleteLater();
        self->HUD_ = nullptr;
    });
    HUD_->showWhileExecuting([this, &dao](platform::ui::ProgressOverlay::Progress&) { dao.initBrevinData(this); },
                             true);
}

void ViewController::initBrevinDataProgress(const QList<int>& progress) {
    const QString text = QStringLiteral("%1/%2").arg(progress.value(0)).arg(progress.value(1));
    progressTexts_ << text;
    if (HUD_) HUD_->setDetailsLabelText(text);
}

// ---- direct-dial account and engine start ----

void ViewController::getDirectCallInfo() {
    DirectDialAccount::send(
        *http_, [this](const platform::HttpResponse& r) { askSuccess(r); },
        [this](const platform::HttpResponse& r) { askFail(r); });
}

void ViewController::askSuccess(const platform::HttpResponse& response) {
    if (const auto sipphone = DirectDialAccount::take(response)) sipphone_ = *sipphone;
}

void ViewController::askFail(const platform::HttpResponse& response) {
    DirectDialAccount::takeFailure(response);
}

// ---- upgrade check ----

int ViewController::currentHour() {
    return services::Clock::now().time().hour();
}

void ViewController::updateVersion() {
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("======软件自动更新检查====="));
    services::UpdateCheck::send(
        *http_, [this](const platform::HttpResponse& r) { updateSuccess(r); },
        [this](const platform::HttpResponse& r) { updateFail(r); });
}

void ViewController::updateSuccess(const platform::HttpResponse& response) {
    // Nothing is said when the version is current or the offer has no link.
    const services::UpdateCheck::Outcome outcome = services::UpdateCheck::outcomeOf(response);
    if (outcome.result != services::UpdateCheck::Result::Offer) return;
    updateAddress_ = outcome.link;
    if (!ServerNotice::isUpdateHour(currentHour())) return;
    QPointer<ViewController> self(this);
    auto* alert = new platform::ui::AlertView(QStringLiteral("更新"), QStringLiteral("发现新版本，需要更新吗？"),
                                              QStringLiteral("确定"), {QStringLiteral("取消")}, [self](int index) {
                                                  if (self) self->alertViewClickedButtonAtIndex(index);
                                              });
    alert->show();
}

void ViewController::alertViewClickedButtonAtIndex(int index) {
    if (index != 0) return;
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("alertView＝%1").arg(updateAddress_));
    if (services::UpdateCheck::isWebLink(updateAddress_)) {
        platform::ui::UrlOpener::openOrTell(updateAddress_, view());
    } else {
        qWarning().noquote() << "update link refused:" << updateAddress_;
    }
}

void ViewController::updateFail(const platform::HttpResponse& response) {
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("获取自动更新地址失败返回来内容%1").arg(response.error));
}

// ---- server notice ----

void ViewController::getSysInfro() {
    NoticeFeed::send(
        *http_, [this](const platform::HttpResponse& r) { getMsgSuccess(r); },
        [this](const platform::HttpResponse& r) { getMsgFail(r); });
}

void ViewController::getMsgSuccess(const platform::HttpResponse& response) {
    const QString notice = NoticeFeed::noticeOf(response);
    if (notice.isEmpty() || !ServerNotice::isNoticeHour(currentHour())) return;
    (new platform::ui::AlertView(QStringLiteral("提醒"), notice, QStringLiteral("确定"), {}))->show();
}

void ViewController::getMsgFail(const platform::HttpResponse& /*response*/) {
    platform::ui::Toast::show(QStringLiteral("网络不通或者连接超时"), isViewLoaded() ? view() : nullptr);
}

// ---- answer-screen pictures ----

void ViewController::getjietingIm() {
    AnswerPictures::send(
        *http_, [this](const platform::HttpResponse& r) { jietingAdSuccess(r); },
        [this](const platform::HttpResponse& r) { jietingAdFail(r); });
}

void ViewController::jietingAdSuccess(const platform::HttpResponse& response) {
    AnswerPictures::store(response);
}

void ViewController::jietingAdFail(const platform::HttpResponse& response) {
    AnswerPictures::logFailure(response);
}
