#include "platform/ui/ViewControllerBase.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChangeNotifier.h"
#include "platform/ui/TabBarController.h"

namespace platform::ui {

ViewControllerBase::ViewControllerBase(QObject* parent) : QObject(parent) {}

ViewControllerBase::~ViewControllerBase() {
    if (presented_) {
        delete presented_.data();
    }
    // The view goes with its screen; a view already deleted with its
    // container's widget tree has cleared the guard.
    delete view_.data();
}

QWidget* ViewControllerBase::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) {
            setView(new QWidget);
        }
        loading_ = false;
        viewDidLoad();
    }
    return view_.data();
}

void ViewControllerBase::loadView() {
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->resize(Screen::width, Screen::height);
    setView(widget);
}

void ViewControllerBase::setView(QWidget* view) {
    view_ = view;
    if (view_) {
        view_->setObjectName(metaObject()->className());
    }
}

void ViewControllerBase::setTitle(const QString& title) {
    navigationItem_.title = title;
    emit navigationItemChanged();
}

void ViewControllerBase::setLeftBarButton(const BarButtonItem& item) {
    navigationItem_.left = item;
    emit navigationItemChanged();
}

void ViewControllerBase::setRightBarButton(const BarButtonItem& item) {
    navigationItem_.right = item;
    emit navigationItemChanged();
}

void ViewControllerBase::setHidesBackButton(bool hides) {
    navigationItem_.hidesBackButton = hides;
    emit navigationItemChanged();
}

NavigationController* ViewControllerBase::navigationController() const {
    for (ViewControllerBase* p = parent_; p; p = p->parent_) {
        if (auto* nav = qobject_cast<NavigationController*>(p)) {
            return nav;
        }
    }
    return nullptr;
}

TabBarController* ViewControllerBase::tabBarController() const {
    for (ViewControllerBase* p = parent_; p; p = p->parent_) {
        if (auto* tabs = qobject_cast<TabBarController*>(p)) {
            return tabs;
        }
    }
    return nullptr;
}

void ViewControllerBase::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        if (appeared_ || transition_ == Transition::Appearing) return;
        transition_ = Transition::Appearing;
        view();
        viewWillAppear(animated);
    } else {
        if (!appeared_ || transition_ == Transition::Disappearing) return;
        transition_ = Transition::Disappearing;
        viewWillDisappear(animated);
    }
    forwardAppearance(appearing, true, animated);
}

void ViewControllerBase::endAppearance(bool appearing, bool animated) {
    if (appearing == appeared_) return;
    if (appearing && transition_ != Transition::Appearing) beginAppearance(true, animated);
    if (!appearing && transition_ != Transition::Disappearing) beginAppearance(false, animated);
    appeared_ = appearing;
    transition_ = Transition::None;
    if (appearing) {
        viewDidAppear(animated);
    } else {
        viewDidDisappear(animated);
    }
    forwardAppearance(appearing, false, animated);
}

void ViewControllerBase::presentViewController(ViewControllerBase* controller, bool animated,
                                               std::function<void()> completion) {
    if (!controller) return;
    // Like the phone platform: a screen presents from the top of its chain.
    if (presented_) {
        presented_->presentViewController(controller, animated, std::move(completion));
        return;
    }
    QWidget* host = view()->window();
    controller->setParent(this);
    presented_ = controller;
    controller->presenting_ = this;
    QWidget* shown = controller->view();
    shown->setParent(host);
    shown->setGeometry(0, 0, host->width(), host->height());
    controller->beginAppearance(true, animated);
    beginAppearance(false, animated);
    shown->show();
    shown->raise();
    endAppearance(false, animated);
    controller->endAppearance(true, animated);
    ScreenChangeNotifier::instance().notifyChanged(QStringLiteral("present ") + controller->metaObject()->className());
    if (completion) completion();
}

void ViewControllerBase::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        if (presenting_) {
            presenting_->dismissViewController(animated, std::move(completion));
        } else if (completion) {
            completion();
        }
        return;
    }
    QPointer<ViewControllerBase> gone = presented_;
    // Anything the presented screen presents goes with it.
    if (gone->presented_) {
        gone->dismissViewController(false);
    }
    presented_ = nullptr;
    gone->presenting_ = nullptr;
    gone->beginAppearance(false, animated);
    beginAppearance(true, animated);
    if (gone->view_) gone->view_->hide();
    gone->endAppearance(false, animated);
    endAppearance(true, animated);
    gone->deleteLater();
    ScreenChangeNotifier::instance().notifyChanged(QStringLiteral("dismiss"));
    if (completion) completion();
}

}  // namespace platform::ui
