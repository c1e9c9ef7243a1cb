#include "platform/ui/NavigationController.h"

#include "platform/ui/BarLayout.h"
#include "platform/ui/FittingLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChangeNotifier.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

void applyItem(QPushButton* button, const BarButtonItem& item) {
    button->setVisible(!item.isEmpty());
    button->setText(item.title);
    button->setIcon(item.imagePath.isEmpty() ? QIcon() : QIcon(item.imagePath));
    button->setEnabled(item.enabled);
}

}  // namespace

NavigationController::NavigationController(ViewControllerBase* root, QObject* parent) : ViewControllerBase(parent) {
    if (root) {
        root->setParent(this);
        root->setParentViewController(this);
        stack_.append(root);
        connect(root, &ViewControllerBase::navigationItemChanged, this, &NavigationController::refreshBar);
    }
}

void NavigationController::loadView() {
    auto* widget = new QWidget;
    widget->resize(Screen::width, Screen::height);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar_ = new QWidget(widget);
    bar_->setObjectName("navigationBar");
    bar_->setFixedHeight(Screen::navigationBarHeight);
    bar_->setAutoFillBackground(true);
    bar_->setStyleSheet(
        "#navigationBar { background: #1f7fd8; } QLabel { color: white; font-size: 17px; font-weight: bold; }"
        " QPushButton { color: white; background: transparent; border: 1px solid #8fc1ee;"
        " border-radius: 4px; padding: 3px 8px; font-size: 13px; }"
        " QPushButton:disabled { color: #9cc3ea; border-color: #5e9fd9; }");
    // The title stays centred on the whole bar whichever buttons are shown,
    // as on the phone, and ends in "…" rather than run under a button.
    auto* barLayout = new BarLayout(bar_);
    barLayout->setContentsMargins(6, 0, 6, 0);
    left_ = new QPushButton(bar_);
    left_->setObjectName("leftBarButton");
    right_ = new QPushButton(bar_);
    right_->setObjectName("rightBarButton");
    auto* title = new FittingLabel(bar_);
    title->setSmallestPixelSize(FittingLabel::kOwnSizeOnly);
    title_ = title;
    title_->setObjectName("navigationTitle");
    title_->setAlignment(Qt::AlignCenter);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    barLayout->addWidget(left_);
    barLayout->addWidget(title_);
    barLayout->addWidget(right_);

    connect(left_, &QPushButton::clicked, this, [this] {
        ViewControllerBase* top = topViewController();
        if (!top) return;
        if (!top->navigationItem().left.isEmpty()) {
            if (top->navigationItem().left.action) top->navigationItem().left.action();
        } else if (stack_.size() > 1) {
            popViewController(true);
        }
    });
    connect(right_, &QPushButton::clicked, this, [this] {
        ViewControllerBase* top = topViewController();
        if (top && top->navigationItem().right.enabled && top->navigationItem().right.action)
            top->navigationItem().right.action();
    });

    content_ = new QStackedWidget(widget);
    layout->addWidget(bar_);
    layout->addWidget(content_, 1);
    setView(widget);
    showTop();
}

ViewControllerBase* NavigationController::topViewController() const {
    return stack_.isEmpty() ? nullptr : stack_.last().data();
}

QList<ViewControllerBase*> NavigationController::viewControllers() const {
    QList<ViewControllerBase*> list;
    for (const auto& c : stack_) {
        if (c) list.append(c.data());
    }
    return list;
}

void NavigationController::pushViewController(ViewControllerBase* controller, bool animated) {
    if (!controller) return;
    view();
    ViewControllerBase* previous = topViewController();
    controller->setParent(this);
    controller->setParentViewController(this);
    connect(controller, &ViewControllerBase::navigationItemChanged, this, &NavigationController::refreshBar);
    stack_.append(controller);
    const bool shown = isVisible();
    if (shown) {
        if (previous) previous->beginAppearance(false, animated);
        controller->beginAppearance(true, animated);
    }
    showTop();
    if (shown) {
        if (previous) previous->endAppearance(false, animated);
        controller->endAppearance(true, animated);
    }
    ScreenChangeNotifier::instance().notifyChanged(QStringLiteral("push ") + controller->metaObject()->className());
}

ViewControllerBase* NavigationController::popViewController(bool animated) {
    if (stack_.size() <= 1) return nullptr;
    ViewControllerBase* gone = stack_.takeLast().data();
    ViewControllerBase* next = topViewController();
    const bool shown = isVisible();
    if (shown) {
        if (gone) gone->beginAppearance(false, animated);
        if (next) next->beginAppearance(true, animated);
    }
    showTop();
    if (shown) {
        if (gone) gone->endAppearance(false, animated);
        if (next) next->endAppearance(true, animated);
    }
    if (gone) {
        if (gone->isViewLoaded()) content_->removeWidget(gone->view());
        gone->deleteLater();
    }
    ScreenChangeNotifier::instance().notifyChanged(QStringLiteral("pop"));
    return gone;
}

void NavigationController::popToRootViewController(bool animated) {
    while (stack_.size() > 1) {
        popViewController(animated);
    }
}

void NavigationController::setNavigationBarHidden(bool hidden) {
    view();
    bar_->setVisible(!hidden);
}

bool NavigationController::isNavigationBarHidden() const {
    return bar_ && bar_->isHidden();
}

void NavigationController::forwardAppearance(bool appearing, bool begin, bool animated) {
    ViewControllerBase* top = topViewController();
    if (!top) return;
    if (begin) {
        top->beginAppearance(appearing, animated);
    } else {
        top->endAppearance(appearing, animated);
    }
}

void NavigationController::showTop() {
    if (!content_) return;
    ViewControllerBase* top = topViewController();
    if (top) {
        QWidget* page = top->view();
        if (content_->indexOf(page) < 0) content_->addWidget(page);
        content_->setCurrentWidget(page);
    }
    refreshBar();
}

void NavigationController::refreshBar() {
    if (!title_) return;
    ViewControllerBase* top = topViewController();
    if (!top) return;
    const NavigationItem& item = top->navigationItem();
    title_->setText(item.title);
    if (!item.left.isEmpty()) {
        applyItem(left_, item.left);
    } else if (stack_.size() > 1 && !item.hidesBackButton) {
        applyItem(left_, BarButtonItem{QStringLiteral("返回"), {}, {}});
    } else {
        left_->setVisible(false);
    }
    applyItem(right_, item.right);
    // Placed now, so the bar never shows the new title in the old place.
    bar_->layout()->activate();
}

}  // namespace platform::ui
