// The application: the window with the launch screen, then the binding or
// main tab screen.
//   phone [--bundle DIR] [--data DIR] [--screenshots DIR] [--exit-after-first-screen]
// --screenshots (or PHONE_SCREENSHOT_DIR) writes a picture of the window at
// each change of screen; --exit-after-first-screen quits once the launch
// screen has been drawn (for start-up timing).
#include "platform/core/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenRecorder.h"
#include "platform/web/WebEngineSetup.h"
#include "services/state/GlobalVar.h"
#include "shell/app/AppDelegate.h"
#include "shell/assembly/MainTabsAssembly.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <memory>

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

void quitOnSignal(int) {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv) {
    platform::Paths::initFromArguments(argc, argv);
    platform::web::WebEngineSetup::beforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrevinPhone"));
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);

    services::GlobalVar::setAlertPresenter([](const QString& title, const QString& message, const QString& button) {
        QMetaObject::invokeMethod(qApp, [=] { (new platform::ui::AlertView(title, message, button, {}))->show(); },
                                  Qt::QueuedConnection);
    });

    MainTabsAssembly::install();
    AppDelegate delegate;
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
    const int code = app.exec();
    if (recorder) recorder->capture(QStringLiteral("last"));
    return code;
}
