// The application: the window with the launch screen, then the binding or
// main tab screen.
//   phone [--bundle DIR] [--data DIR] [--screenshots DIR] [--walk-when-headless DIR]
//         [--exit-after-first-screen]
// --screenshots (or PHONE_SCREENSHOT_DIR) writes a picture of the window at
// each change of screen; --walk-when-headless walks through the main job by
// script when there is no display (pictures into DIR; the exit status names
// the failed step); --exit-after-first-screen quits once the launch screen
// has been drawn (for start-up timing). A display that cannot be reached
// (a stale DISPLAY) counts as none: the program runs offscreen.
#include "platform/core/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ApplicationFont.h"
#include "platform/ui/ScreenRecorder.h"
#include "platform/web/WebEngineSetup.h"
#include "services/db/BrevinDAO.h"
#include "services/net/IPDetector.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"
#include "shell/app/AppDelegate.h"
#include "program/assembly/MainTabsAssembly.h"
#include "program/engine/EngineAssembly.h"
#include "program/assembly/MainTabsParts.h"
#include "services/state/ProcessSources.h"
#include "program/walk/ScriptedWalk.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString optionValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}

bool hasFlag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

// Whether the X display named by DISPLAY (":N" on this machine) accepts a
// connection; a remote or unusual name is taken as reachable.
bool localDisplayReachable(const char* display) {
    if (!display || display[0] != ':') return display && *display;
    const std::string number = std::string(display + 1).substr(0, std::string(display + 1).find('.'));
    const std::string path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool reachable = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reachable;
}

// Without a reachable display the program runs offscreen instead of aborting.
bool chooseHeadless() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen) return std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "minimal") == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return false;
    if (localDisplayReachable(std::getenv("DISPLAY"))) return false;
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        std::fprintf(stderr, "phone: the display %s cannot be reached; running offscreen\n", display);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

void quitOnSignal(int) {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv) {
    platform::Paths::initFromArguments(argc, argv);
    const bool headless = chooseHeadless();
    platform::web::WebEngineSetup::beforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrevinPhone"));
    platform::ui::ApplicationFont::install();
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);

    services::GlobalVar::setAlertPresenter([](const QString& title, const QString& message, const QString& button) {
        QMetaObject::invokeMethod(
            qApp, [=] { (new platform::ui::AlertView(title, message, button, {}))->show(); }, Qt::QueuedConnection);
    });

    // The network snapshot asks the deployment's what-is-my-IP service, when there is one.
    services::IPDetector::installAsWanLookup();
    // What every job is given: built here once, handed down from here.
    const services::ServiceContext context(services::processSources());
    MainTabsParts parts(context, EngineAssembly::make(), BrevinDAO::sharedInstance());
    MainTabsAssembly::install(parts);
    AppDelegate delegate;
    delegate.setServiceContext(context);
    delegate.setMainTabsMaker([&parts] { return parts.makeMainTabs(); });
    QString shots = optionValue(argc, argv, "--screenshots");
    if (shots.isEmpty()) shots = qEnvironmentVariable("PHONE_SCREENSHOT_DIR");
    std::unique_ptr<platform::ui::ScreenRecorder> recorder;
    if (!shots.isEmpty()) {
        // Before the window exists, so the launch screen is the first picture.
        recorder = std::make_unique<platform::ui::ScreenRecorder>(nullptr, shots);
    }
    delegate.didFinishLaunching();
    if (hasFlag(argc, argv, "--exit-after-first-screen")) {
        delegate.window()->grab();  // the first screen drawn
        return 0;
    }
    std::unique_ptr<ScriptedWalk> walk;
    const QString walkDir = optionValue(argc, argv, "--walk-when-headless");
    if (headless && !walkDir.isEmpty()) {
        walk = std::make_unique<ScriptedWalk>(delegate, parts.calling(), walkDir);
        QObject::connect(walk.get(), &ScriptedWalk::finished, &app, [](int code) { QCoreApplication::exit(code); });
        walk->start();
    }
    const int code = app.exec();
    if (recorder) recorder->capture(QStringLiteral("last"));
    return code;
}
