#include "platform/ui/TabBarController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChangeNotifier.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::ui {

TabBarController::TabBarController(QObject* parent) : ViewControllerBase(parent) {}

void TabBarController::loadView() {
    auto* widget = new QWidget;
    widget->resize(Screen::width, Screen::height);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content_ = new QStackedWidget(widget);
    bar_ = new QWidget(widget);
    bar_->setObjectName("tabBar");
    bar_->setFixedHeight(Screen::tabBarHeight);
    bar_->setAutoFillBackground(true);
    styleBar();
    barLayout_ = new QHBoxLayout(bar_);
    barLayout_->setContentsMargins(0, 0, 0, 0);
    barLayout_->setSpacing(0);
    layout->addWidget(content_, 1);
    layout->addWidget(bar_);
    setView(widget);
    rebuild();
}

void TabBarController::setTabBarBackgroundPattern(const QString& imagePath) {
    barPattern_ = imagePath;
    if (bar_) styleBar();
}

void TabBarController::styleBar() {
    QString background = QStringLiteral("background: #222a33;");
    if (!barPattern_.isEmpty()) {
        background += QStringLiteral(" background-image: url(\"%1\"); background-repeat: repeat-xy;").arg(barPattern_);
    }
    bar_->setStyleSheet(QStringLiteral("#tabBar { %1 } QToolButton { color: #b8c0c8; border: none; font-size: 10px; }"
                                       " QToolButton:checked { color: #4fb0ff; }")
                            .arg(background));
}

void TabBarController::adopt(ViewControllerBase* controller) {
    controller->setParent(this);
    controller->setParentViewController(this);
}

void TabBarController::setViewControllers(const QList<ViewControllerBase*>& controllers) {
    for (auto& old : tabs_) {
        if (old && !controllers.contains(old.data())) old->deleteLater();
    }
    tabs_.clear();
    for (auto* c : controllers) {
        if (!c) continue;
        adopt(c);
        tabs_.append(c);
    }
    selected_ = tabs_.isEmpty() ? -1 : 0;
    rebuild();
}

void TabBarController::insertViewController(ViewControllerBase* controller, int index) {
    if (!controller) return;
    adopt(controller);
    index = std::clamp(index, 0, static_cast<int>(tabs_.size()));
    tabs_.insert(index, controller);
    if (selected_ < 0) {
        selected_ = 0;
    } else if (index <= selected_) {
        ++selected_;
    }
    rebuild();
}

QList<ViewControllerBase*> TabBarController::viewControllers() const {
    QList<ViewControllerBase*> list;
    for (const auto& c : tabs_) {
        if (c) list.append(c.data());
    }
    return list;
}

ViewControllerBase* TabBarController::selectedViewController() const {
    if (selected_ < 0 || selected_ >= tabs_.size()) return nullptr;
    return tabs_[selected_].data();
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= tabs_.size() || index == selected_) return;
    ViewControllerBase* previous = selectedViewController();
    ViewControllerBase* next = tabs_[index].data();
    const bool shown = isVisible();
    if (shown) {
        if (previous) previous->beginAppearance(false, false);
        if (next) next->beginAppearance(true, false);
    }
    selected_ = index;
    if (content_ && next) content_->setCurrentWidget(next->view());
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(i == selected_);
    if (shown) {
        if (previous) previous->endAppearance(false, false);
        if (next) next->endAppearance(true, false);
    }
    emit selectedIndexChanged(index);
    ScreenChangeNotifier::instance().notifyChanged(QStringLiteral("tab %1").arg(index));
}

void TabBarController::setTabBarHidden(bool hidden) {
    view();
    bar_->setVisible(!hidden);
}

bool TabBarController::isTabBarHidden() const {
    return bar_ && bar_->isHidden();
}

QToolButton* TabBarController::tabButton(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void TabBarController::forwardAppearance(bool appearing, bool begin, bool animated) {
    ViewControllerBase* shown = selectedViewController();
    if (!shown) return;
    if (begin) {
        shown->beginAppearance(appearing, animated);
    } else {
        shown->endAppearance(appearing, animated);
    }
}

void TabBarController::rebuild() {
    if (!content_) return;
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < tabs_.size(); ++i) {
        ViewControllerBase* tab = tabs_[i].data();
        if (!tab) continue;
        QWidget* page = tab->view();
        if (content_->indexOf(page) < 0) content_->addWidget(page);
        auto* button = new QToolButton(bar_);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setText(tab->tabBarItem().title);
        if (!tab->tabBarItem().imagePath.isEmpty()) {
            button->setIcon(QIcon(tab->tabBarItem().imagePath));
            button->setIconSize(QSize(26, 26));
        }
        connect(button, &QToolButton::clicked, this, [this, i] {
            if (shouldSelect_ && !shouldSelect_(i)) {
                if (i < buttons_.size()) buttons_[i]->setChecked(i == selected_);
                return;
            }
            setSelectedIndex(i);
            if (i < buttons_.size()) buttons_[i]->setChecked(true);
        });
        barLayout_->addWidget(button);
        buttons_.append(button);
    }
    if (ViewControllerBase* shown = selectedViewController()) {
        content_->setCurrentWidget(shown->view());
        if (selected_ < buttons_.size()) buttons_[selected_]->setChecked(true);
        // A tab set while the container is already on screen appears now.
        if (isVisible() && !shown->isVisible()) {
            shown->beginAppearance(true, false);
            shown->endAppearance(true, false);
        }
    }
}

}  // namespace platform::ui
