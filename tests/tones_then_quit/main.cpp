// Presses the dial pad's twelve keys with key sounds on, starts the call-back
// ring tone as the calling screen does, and quits as soon as the event loop
// runs. Prints "played N tones" before quitting and, once every exit handler
// of the libraries has run, "exited after N ms" (counted from the quit); the
// exit status is 0 when all thirteen played.
//   tones_then_quit [--bundle DIR]
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "platform/sound/TonePlayer.h"
#include "shell/dialpad/KeyboardView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::chrono::steady_clock::time_point quitAt;

// Registered before any library made its own exit handlers, so it runs
// after all of them.
void reportExit() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt);
    std::printf("exited after %lld ms\n", static_cast<long long>(ms.count()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(reportExit);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
    platform::Paths::initFromArguments(argc, argv);
    int played = 0;
    {
        QApplication app(argc, argv);
        QTemporaryDir data;
        platform::Paths::setDataDir(data.path());
        platform::UserDefaults::standard().reload();
        platform::UserDefaults::standard().setString(keys::SwithState, "YES");

        KeyboardView pad;
        for (int tag = 0; tag < 12; ++tag) pad.keyDown(tag);
        TonePlayer ring;
        ring.play(QString::fromLatin1(keys::files::Ring), QStringLiteral("wav"), true, 0.3);
        played = TonePlayer::events().filter(QStringLiteral("play ")).size();
        std::printf("played %d tones\n", played);
        std::fflush(stdout);
        QTimer::singleShot(0, &app, [] {
            quitAt = std::chrono::steady_clock::now();
            QCoreApplication::quit();
        });
        app.exec();
    }
    return played == 13 ? 0 : 1;
}
