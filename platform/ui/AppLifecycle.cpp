#include "platform/ui/AppLifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace platform::ui {

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle* lifecycle = new AppLifecycle;  // lives as long as the process
    return *lifecycle;
}

AppLifecycle::AppLifecycle() : last_(Qt::ApplicationInactive) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        last_ = app->applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::onStateChanged);
        connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::willTerminate);
    }
}

void AppLifecycle::onStateChanged(Qt::ApplicationState state) {
    const Qt::ApplicationState previous = last_;
    last_ = state;
    if (state == previous) return;
    if (previous == Qt::ApplicationActive) emit willResignActive();
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) emit didEnterBackground();
    if ((previous == Qt::ApplicationSuspended || previous == Qt::ApplicationHidden) &&
        state != Qt::ApplicationSuspended && state != Qt::ApplicationHidden) {
        emit willEnterForeground();
    }
    if (state == Qt::ApplicationActive) emit didBecomeActive();
}

void AppLifecycle::simulateBecomeActive() {
    if (last_ == Qt::ApplicationActive) last_ = Qt::ApplicationInactive;
    onStateChanged(Qt::ApplicationActive);
}
void AppLifecycle::simulateResignActive() {
    if (last_ != Qt::ApplicationActive) last_ = Qt::ApplicationActive;
    onStateChanged(Qt::ApplicationInactive);
}

}  // namespace platform::ui
