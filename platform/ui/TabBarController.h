#pragma once
#include "platform/ui/ViewControllerBase.h"

#include <QList>
#include <functional>

class QStackedWidget;
class QToolButton;
class QHBoxLayout;

namespace platform::ui {

// Screens side by side, one shown at a time, chosen by a bar of buttons at
// the bottom, each with the picture and title of its screen's tab item.
class TabBarController : public ViewControllerBase {
    Q_OBJECT
public:
    explicit TabBarController(QObject* parent = nullptr);

    void setViewControllers(const QList<ViewControllerBase*>& controllers);
    void insertViewController(ViewControllerBase* controller, int index);
    QList<ViewControllerBase*> viewControllers() const;

    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    ViewControllerBase* selectedViewController() const;

    void setTabBarHidden(bool hidden);
    bool isTabBarHidden() const;
    // Tiles the picture over the bar, as a pattern colour fills it on the phone.
    void setTabBarBackgroundPattern(const QString& imagePath);
    // The bar itself, for looking at in tests.
    QWidget* tabBar() const { return bar_; }
    // The bar's button for a tab, for tapping and reading in tests.
    QToolButton* tabButton(int index) const;
    // Asked on every tap of a tab's button (the tab already shown too),
    // before the switch; false keeps the current tab.
    void setShouldSelect(std::function<bool(int index)> shouldSelect) { shouldSelect_ = std::move(shouldSelect); }

signals:
    void selectedIndexChanged(int index);

protected:
    void loadView() override;
    void forwardAppearance(bool appearing, bool begin, bool animated) override;

private:
    void rebuild();
    void styleBar();
    void adopt(ViewControllerBase* controller);

    QList<QPointer<ViewControllerBase>> tabs_;
    QList<QToolButton*> buttons_;
    int selected_ = -1;
    std::function<bool(int)> shouldSelect_;
    QString barPattern_;
    QWidget* bar_ = nullptr;
    QHBoxLayout* barLayout_ = nullptr;
    QStackedWidget* content_ = nullptr;
};

}  // namespace platform::ui
