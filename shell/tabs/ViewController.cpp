/*
 * The main tab screen. loadView takes the tab bar controller's view as its own; viewDidLoad builds
 * the tabs, hooks tab taps and starts the start-up exchanges; the first viewDidAppear runs the
 * first-use index once. A tap reloads call records on the tapped tab and, on tab 0, toggles the
 * keys. Each request goes first to the TabScreens action, then to a same-named Qt method when the
 * visible screen declares one. sharedInstance() reads a global pointer set by the last
 * constructor.
 */
#include "shell/tabs/ViewController.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/NumberText.h"
#include "shell/call/Common.h"
#include "shell/tabs/TabScreens.h"

#include <QPointer>

namespace {
// Becomes null once the screen it points to is destroyed, so sharedInstance() then returns null.
QPointer<ViewController> g_shared;

platform::ui::NavigationController* inNavigation(platform::ui::ViewControllerBase* screen) {
    auto* nav = new platform::ui::NavigationController(screen);
    // The tab bar is given the wrapper rather than the screen, so the wrapper must carry the title
    // and picture.
    nav->tabBarItem() = screen->tabBarItem();
    return nav;
}

void setTabItem(platform::ui::ViewControllerBase* tab, const QString& title, const QString& image) {
    tab->tabBarItem().title = title;
    tab->tabBarItem().imagePath = platform::Paths::pathForResource(image, QStringLiteral("png"));
}

// Looks for the exact signature in the object's meta-object, which lists its slots, signals and
// invokable methods; a null object answers false.
bool answersTo(QObject* object, const char* signature) {
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}
}  // namespace

// With no start-up, no index and no calling entry, only the tabs are drawn.
ViewController::ViewController(QObject* parent) : ViewController(nullptr, nullptr, nullptr, parent) {}

ViewController::ViewController(std::unique_ptr<MainTabsStartup> startup, std::unique_ptr<FirstUseIndex> index,
                               const Common* calling, QObject* parent)
    : platform::ui::ViewControllerBase(parent),
      startup_(std::move(startup)),
      index_(std::move(index)),
      calling_(calling) {
    // A later screen replaces an earlier one here.
    g_shared = this;
}

// A first-use build still running finishes on its own (FirstUseIndex).
ViewController::~ViewController() = default;

ViewController* ViewController::sharedInstance() {
    return g_shared.data();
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
    // The callback captures this. startup_ is owned by this screen, so the exchanges and their
    // client go with it.
    if (startup_) startup_->start(view(), [this](const QString& sipphone) { sipphone_ = sipphone; });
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
    // Worked order: [DialPad, More], then contacts at 1 gives [DialPad, Contacts, More], and
    // recharge at 2 gives [DialPad, Contacts, Recharge, More].
    tabs.insert(1, contacts);
    tabs.insert(2, recharge);
    const QString vipName = platform::UserDefaults::standard().stringOr(keys::VipName, QString());
    platform::ui::ViewControllerBase* vip = nullptr;
    if (!vipName.isEmpty()) {
        vip = inNavigation(TabScreens::make(Tab::VipWeb, vipName, QStringLiteral("web")));
        // Inserting at 2 pushes recharge to 3: [DialPad, Contacts, Vip, Recharge, More].
        tabs.insert(2, vip);
    }
    tabBarController_->setViewControllers(tabs);

    // The wrappers' titles and pictures are set again after placement, replacing whatever the
    // screens or make() gave them.
    setTabItem(contacts, QStringLiteral("联系人"), QStringLiteral("adb"));
    if (vip) setTabItem(vip, vipName, QStringLiteral("web"));
    setTabItem(recharge, QStringLiteral("账户充值"), QStringLiteral("chongzhi2"));
    // Setting the same list again makes the bar show the items changed above.
    tabBarController_->setViewControllers(tabBarController_->viewControllers());  // redraw the bar's items
}

void ViewController::forwardAppearance(bool appearing, bool begin, bool animated) {
    // Before loadView there is no tab bar to forward to.
    if (!tabBarController_) return;
    if (begin)
        tabBarController_->beginAppearance(appearing, animated);
    else
        tabBarController_->endAppearance(appearing, animated);
}

void ViewController::viewWillAppear(bool /*animated*/) {
    // The visible tab's call history is refreshed each time this screen is about to appear.
    if (tabBarController_) reloadCallRecords(tabBarController_->selectedViewController());
}

void ViewController::viewDidAppear(bool /*animated*/) {
    // The flag limits the first-use index to the first appearance; later appearances return here.
    if (isInited_) return;
    isInited_ = true;
    initBrevinData();
}

void ViewController::reloadCallRecords(platform::ui::ViewControllerBase* tab) {
    auto* nav = qobject_cast<platform::ui::NavigationController*>(tab);
    if (!nav) return;
    platform::ui::ViewControllerBase* visible = nav->topViewController();
    if (TabScreens::reloadCallRecords(visible)) return;
    // Used only when no TabScreens action handled it; the name passed to invokeMethod must match
    // the signature checked.
    if (answersTo(visible, "reloadCallRecords()")) QMetaObject::invokeMethod(visible, "reloadCallRecords");
}

void ViewController::tabSelected(int index) {
    // value() gives null for an index out of range; the cast in reloadCallRecords then fails and
    // nothing happens.
    platform::ui::ViewControllerBase* tab = tabBarController_->viewControllers().value(index);
    reloadCallRecords(tab);
    // Tab 0 is always the dial pad, as buildTabs places it first.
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
    // Both names give "last first", e.g. "X" and "Y" become "X Y"; one name alone is used as it
    // is; neither gives an empty name.
    if (!lastName.isEmpty() && !firstName.isEmpty())
        userName_ = lastName + QLatin1Char(' ') + firstName;
    else
        userName_ = lastName.isEmpty() ? firstName : lastName;
    showCallTypeView();
}

void ViewController::showCallTypeView() {
    // Without a calling entry the picked phone and name stay stored, but nothing is shown.
    if (calling_) calling_->showCallTypeView(personPhone_, userName_, Common::nameOrNumber(userName_, personPhone_));
}

void ViewController::initBrevinData() {
    // Without an index object nothing runs; the progress it shows goes over this screen's view.
    if (index_) index_->run(view());
}
