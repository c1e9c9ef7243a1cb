/*
 * Process-wide web engine switches: a root effective user gets the sandbox turned off through the
 * environment, once, and the flag reads back whether that happened.
 */
#include "platform/web/WebEngineSetup.h"

#include <QCoreApplication>
#include <QDebug>
#include <mutex>
#include <unistd.h>

namespace platform::web {

namespace {
bool g_disabled = false;
}

void WebEngineSetup::prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Only the effective user id decides; a non-root process leaves the environment and the
        // flag untouched.
        if (geteuid() != 0) return;
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        g_disabled = true;
        qWarning().noquote() << "web engine: running as root, its sandbox is turned off";
    });
}

void WebEngineSetup::beforeApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    prepare();
}

bool WebEngineSetup::sandboxDisabled() {
    return g_disabled;
}

}  // namespace platform::web
