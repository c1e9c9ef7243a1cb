#pragma once
#include "platform/ui/ViewControllerBase.h"

#include <QPointer>
#include <QWidget>

namespace platform::ui {

// The application's only window, 320 by 480, showing its root screen.
// Replacing the root lets the old root disappear and deletes it later, so a
// screen may replace itself from its own handler.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    void setRootViewController(ViewControllerBase* controller);
    ViewControllerBase* rootViewController() const { return root_; }
    void makeKeyAndVisible();

    // The window made key last, where alerts and toasts go.
    static Window* keyWindow();
    // Alerts, sheets and toasts stay above every screen, a new root's too.
    static void keepAbove(QWidget* overlay);

signals:
    void rootViewControllerChanged(ViewControllerBase* controller);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ViewControllerBase> root_;
};

}  // namespace platform::ui
