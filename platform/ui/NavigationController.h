#pragma once
#include "platform/ui/ViewControllerBase.h"

#include <QList>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace platform::ui {

// A stack of screens under a bar with the top screen's title and its left
// and right bar buttons; screens deeper than the root get a back button
// unless they set a left button or hide it.
class NavigationController : public ViewControllerBase {
    Q_OBJECT
public:
    explicit NavigationController(ViewControllerBase* root, QObject* parent = nullptr);

    void pushViewController(ViewControllerBase* controller, bool animated);
    // Pops the top screen (never the root); returns it, already scheduled for deletion.
    ViewControllerBase* popViewController(bool animated);
    void popToRootViewController(bool animated);

    ViewControllerBase* topViewController() const;
    QList<ViewControllerBase*> viewControllers() const;

    void setNavigationBarHidden(bool hidden);
    bool isNavigationBarHidden() const;

    // The bar's parts, for tapping and reading in tests.
    QLabel* titleLabel() const { return title_; }
    QPushButton* leftButton() const { return left_; }
    QPushButton* rightButton() const { return right_; }

protected:
    void loadView() override;
    void forwardAppearance(bool appearing, bool begin, bool animated) override;

private:
    void showTop();
    void refreshBar();

    QList<QPointer<ViewControllerBase>> stack_;
    QWidget* bar_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    QStackedWidget* content_ = nullptr;
};

}  // namespace platform::ui
