#include "platform/ui/Window.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChangeNotifier.h"

namespace platform::ui {

namespace {
QPointer<Window> g_keyWindow;
}

Window::Window(QWidget* parent) : QWidget(parent) {
    setFixedSize(Screen::width, Screen::height);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
}

Window::~Window() {
    if (root_) {
        delete root_.data();
    }
}

Window* Window::keyWindow() {
    return g_keyWindow.data();
}

void Window::makeKeyAndVisible() {
    g_keyWindow = this;
    show();
    if (root_ && !root_->isVisible()) {
        root_->beginAppearance(true, false);
        root_->endAppearance(true, false);
    }
}

namespace {
constexpr const char* kAboveProperty = "keptAboveScreens";
}  // namespace

void Window::keepAbove(QWidget* overlay) {
    overlay->setProperty(kAboveProperty, true);
}

void Window::setRootViewController(ViewControllerBase* controller) {
    if (controller == root_) return;
    QPointer<ViewControllerBase> old = root_;
    const bool shown = isVisible();
    root_ = controller;
    if (controller) {
        controller->setParent(this);
        QWidget* page = controller->view();
        page->setParent(this);
        page->setGeometry(rect());
        if (shown) controller->beginAppearance(true, false);
        if (old) old->beginAppearance(false, false);
        page->show();
        page->raise();
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(kAboveProperty).toBool() && child->isVisible()) child->raise();
    } else if (old) {
        old->beginAppearance(false, false);
    }
    if (old) {
        // Whatever the old root presents goes with it.
        if (old->presentedViewController()) old->dismissViewController(false);
        if (old->isViewLoaded()) old->view()->hide();
        old->endAppearance(false, false);
        old->deleteLater();
    }
    if (controller && shown) controller->endAppearance(true, false);
    emit rootViewControllerChanged(controller);
    // Named after the screen the user sees, not its container.
    ViewControllerBase* seen = controller;
    while (auto* nav = qobject_cast<NavigationController*>(seen)) seen = nav->topViewController();
    ScreenChangeNotifier::instance().notifyChanged(QStringLiteral("root ") +
                                                   (seen ? seen->metaObject()->className() : ""));
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (root_ && root_->isViewLoaded()) root_->view()->setGeometry(rect());
}

}  // namespace platform::ui
