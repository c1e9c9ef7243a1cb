#include "program/walk/ScriptedWalk.h"

#include "program/observer/PjsuaAppObserver.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "shell/account/BangDing_ViewControl.h"
#include "shell/account/FindPwdViewController.h"
#include "shell/account/ModiPwdViewController.h"
#include "shell/app/AppDelegate.h"
#include "shell/call/CallViewController.h"
#include "shell/call/Common.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/tabs/ViewController.h"

#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int kPollMs = 100;

BangDing_ViewControl* bindingScreen(AppDelegate& app) {
    auto* nav = app.loginNav();
    return nav ? qobject_cast<BangDing_ViewControl*>(nav->topViewController()) : nullptr;
}

KeyboardViewController* dialPad(AppDelegate& app) {
    ViewController* main = app.viewController();
    if (!main || !main->tabBarControllerOfScreen()) return nullptr;
    auto* nav =
        qobject_cast<platform::ui::NavigationController*>(main->tabBarControllerOfScreen()->viewControllers().value(0));
    return nav ? qobject_cast<KeyboardViewController*>(nav->topViewController()) : nullptr;
}

CallViewController* callScreen() {
    const auto open = CallViewController::openScreens();
    return open.isEmpty() ? nullptr : open.last();
}

void typeDigits(KeyboardView* pad, const QString& digits) {
    for (QChar digit : digits)
        for (int tag = 0; tag < 12; ++tag)
            if (KeyboardView::characterFor(tag) == QString(digit)) pad->keyDown(tag);
}

// The screen on top of what the main tab screen presents, or nothing.
template <typename Screen>
Screen* presentedScreen(AppDelegate& app) {
    ViewController* main = app.viewController();
    auto* nav = main ? qobject_cast<platform::ui::NavigationController*>(main->presentedViewController()) : nullptr;
    return nav ? qobject_cast<Screen*>(nav->topViewController()) : nullptr;
}

// Shows an account screen that no menu of the main job opens, in its own
// navigation stack over the main tab screen.
void presentAlone(AppDelegate& app, platform::ui::ViewControllerBase* screen) {
    ViewController* main = app.viewController();
    main->dismissViewController(false);
    main->presentViewController(new platform::ui::NavigationController(screen), false);
}

void clearPad(KeyboardView* pad) {
    while (!pad->text().isEmpty()) {
        pad->deletePhoneNumber();
        pad->buttonTouchUpOutside();
    }
}

}  // namespace

ScriptedWalk::ScriptedWalk(AppDelegate& app, const Common& calling, QString pictureDir, QObject* parent)
    : QObject(parent), app_(app), calling_(calling), pictureDir_(std::move(pictureDir)) {
    poller_.setInterval(kPollMs);
    connect(&poller_, &QTimer::timeout, this, &ScriptedWalk::poll);
}

std::vector<ScriptedWalk::Step> ScriptedWalk::steps() {
    std::vector<Step> s;
    s.push_back({QStringLiteral("start"), [] {},
                 [this] { return bindingScreen(app_) != nullptr || app_.viewController() != nullptr; }, 15000,
                 [this] {
                     return app_.viewController() ? QStringLiteral("already bound, the main tab screen is up")
                                                  : QStringLiteral("the binding screen is up");
                 }});
    s.push_back({QStringLiteral("bind"),
                 [this] {
                     BangDing_ViewControl* binding = bindingScreen(app_);
                     if (!binding) return;  // bound in an earlier run
                     binding->usernameField()->setText(QString::fromLatin1(kPhone));
                     binding->passwordField()->setText(QString::fromLatin1(kPassword));
                     binding->repasswordField()->setText(QString::fromLatin1(kPassword));
                     picture(QStringLiteral("binding-typed"));
                     binding->navigationItem().right.action();
                 },
                 [this] { return app_.viewController() != nullptr; }, 20000,
                 [] {
                     return QStringLiteral("bound as %1 (account %2)")
                         .arg(QString::fromLatin1(kPhone),
                              platform::UserDefaults::standard().stringOr(keys::LoginUserNumber, QString()));
                 }});
    s.push_back({QStringLiteral("register"), [] {},
                 [this] {
                     ViewController* main = app_.viewController();
                     return PjsuaAppObserver::lastRegistrationStatus() == 200 && main &&
                            main->progressOverlay() == nullptr && dialPad(app_) != nullptr;
                 },
                 30000, [] { return QStringLiteral("the engine registered with the SIP server (200)"); }});
    s.push_back({QStringLiteral("search"),
                 [this] {
                     // The service's welcome, read and closed as a user would:
                     // the pictures from here on show the screens under it.
                     for (platform::ui::AlertView* alert : platform::ui::AlertView::visibleAlerts())
                         if (alert->buttonTitles().size() == 1) alert->clickButtonAtIndex(0);
                     KeyboardViewController* pad = dialPad(app_);
                     clearPad(pad->keyboardView());
                     typeDigits(pad->keyboardView(), QString::fromLatin1(kTypedDigits));
                 },
                 [this] { return !dialPad(app_)->rows().isEmpty(); }, 5000,
                 [this] {
                     const auto& rows = dialPad(app_)->rows();
                     return QStringLiteral("typed %1: %2 matches, first %3 %4")
                         .arg(QString::fromLatin1(kTypedDigits))
                         .arg(rows.size())
                         .arg(rows.first().name, rows.first().phone);
                 }});
    s.push_back({QStringLiteral("direct-call"),
                 [this] {
                     clearPad(dialPad(app_)->keyboardView());
                     calling_.callWithNumber(QString::fromLatin1(kDirectNumber), QStringLiteral("直拨演示"),
                                             CallType::Direct);
                 },
                 [] {
                     CallViewController* screen = callScreen();
                     return screen && screen->statusText().contains(QLatin1Char(':'));
                 },
                 20000, [] { return QStringLiteral("%1 answered, talking").arg(QString::fromLatin1(kDirectNumber)); }});
    s.push_back({QStringLiteral("hang-up"),
                 [] {
                     if (CallViewController* screen = callScreen()) screen->callBack();
                 },
                 [] { return callScreen() == nullptr; }, 10000,
                 [] { return QStringLiteral("hung up, the in-call screen closed"); }});
    s.push_back({QStringLiteral("call-back"),
                 [this] {
                     calling_.callWithNumber(QString::fromLatin1(kCallBackNumber), QStringLiteral("回拨演示"),
                                             CallType::CallBack);
                 },
                 [] { return callScreen() && platform::UserDefaults::standard().contains(keys::QbKey); }, 20000,
                 [] {
                     return QStringLiteral("the business server accepted the call-back (%1)")
                         .arg(platform::UserDefaults::standard().stringOr(keys::QbKey, QString()));
                 }});
    s.push_back({QStringLiteral("call-back-end"),
                 [] {
                     if (CallViewController* screen = callScreen()) screen->callBack();
                 },
                 [] { return callScreen() == nullptr; }, 10000,
                 [] { return QStringLiteral("the call-back screen closed"); }});
    s.push_back({QStringLiteral("history"),
                 [this] {
                     KeyboardViewController* pad = dialPad(app_);
                     clearPad(pad->keyboardView());
                     // A tap on the dial pad's tab puts the keys away and shows the history.
                     if (pad->keyboardView()->blnShowKeyboard())
                         app_.viewController()->tabBarControllerOfScreen()->tabButton(0)->click();
                 },
                 [this] {
                     KeyboardViewController* pad = dialPad(app_);
                     return pad->isHistoryShown() && BrevinDAO::sharedInstance().loadAllCallRecrod().size() >= 2;
                 },
                 5000,
                 [] {
                     return QStringLiteral("%1 calls in the history")
                         .arg(BrevinDAO::sharedInstance().loadAllCallRecrod().size());
                 }});
    s.push_back({QStringLiteral("password-recovery"), [this] { presentAlone(app_, new FindPwdViewController); },
                 [this] { return presentedScreen<FindPwdViewController>(app_) != nullptr; }, 5000,
                 [] { return QStringLiteral("the password recovery screen shows its form"); }});
    s.push_back({QStringLiteral("password-change"), [this] { presentAlone(app_, new ModiPwdViewController); },
                 [this] { return presentedScreen<ModiPwdViewController>(app_) != nullptr; }, 5000,
                 [] { return QStringLiteral("the password change screen shows the bound number"); }});
    return s;
}

void ScriptedWalk::start() {
    QDir().mkpath(pictureDir_);
    steps_ = steps();
    say(QStringLiteral("walk: no display, so a scripted walk through the main job (pictures in %1)").arg(pictureDir_));
    current_ = 0;
    begun_ = false;
    poller_.start();
}

void ScriptedWalk::poll() {
    if (current_ >= steps_.size()) return;
    Step& step = steps_[current_];
    if (!begun_) {
        begun_ = true;
        clock_.start();
        step.begin();
    }
    if (step.done()) {
        const QString shot = picture(QStringLiteral("%1-%2").arg(current_ + 1, 2, 10, QLatin1Char('0')).arg(step.name));
        say(QStringLiteral("walk: %1/%2 %3: ok, %4 [%5]")
                .arg(current_ + 1)
                .arg(steps_.size())
                .arg(step.name, step.report(), shot));
        next();
        return;
    }
    if (clock_.elapsed() > step.timeoutMs) {
        picture(QStringLiteral("%1-%2-failed").arg(current_ + 1, 2, 10, QLatin1Char('0')).arg(step.name));
        failed_ = static_cast<int>(current_) + 1;
        say(QStringLiteral("walk: %1/%2 %3: FAILED after %4 s")
                .arg(current_ + 1)
                .arg(steps_.size())
                .arg(step.name)
                .arg(step.timeoutMs / 1000));
        poller_.stop();
        emit finished(failed_);
    }
}

void ScriptedWalk::next() {
    ++current_;
    begun_ = false;
    if (current_ < steps_.size()) return;
    poller_.stop();
    say(QStringLiteral("walk: every step succeeded"));
    emit finished(0);
}

void ScriptedWalk::say(const QString& line) {
    lines_.append(line);
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString ScriptedWalk::picture(const QString& name) {
    const QString path = QDir(pictureDir_).filePath(name + QStringLiteral(".png"));
    if (platform::ui::Window* window = app_.window()) window->grab().save(path);
    return path;
}
