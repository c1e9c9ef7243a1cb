#pragma once
#include <QObject>

namespace platform::ui {

// The application's activity events, taken from Qt's application state:
// becoming active, about to resign active, entering background/foreground.
// Tests produce them with the simulate calls.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle& instance();

    void simulateBecomeActive();
    void simulateResignActive();

signals:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();

private:
    AppLifecycle();
    void onStateChanged(Qt::ApplicationState state);
    Qt::ApplicationState last_;
};

}  // namespace platform::ui
