#pragma once
#include "platform/ui/BarButtonItem.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform::ui {

class NavigationController;
class TabBarController;

// One screen: owns its view, created on first use, and hears the lifecycle
// events in the order the containers produce them (loaded, will appear, did
// appear, will disappear, did disappear).
class ViewControllerBase : public QObject {
    Q_OBJECT
public:
    explicit ViewControllerBase(QObject* parent = nullptr);
    ~ViewControllerBase() override;

    // The view, loaded (loadView + viewDidLoad) on first use.
    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    bool isVisible() const { return appeared_; }

    QString title() const { return navigationItem_.title; }
    void setTitle(const QString& title);
    const NavigationItem& navigationItem() const { return navigationItem_; }
    void setLeftBarButton(const BarButtonItem& item);
    void setRightBarButton(const BarButtonItem& item);
    void setHidesBackButton(bool hides);
    TabBarItem& tabBarItem() { return tabBarItem_; }
    const TabBarItem& tabBarItem() const { return tabBarItem_; }

    // The nearest container of each kind above this screen, or nothing.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    ViewControllerBase* parentViewController() const { return parent_; }

    // Modal presentation over the whole window. The presenter owns the
    // presented screen until it is dismissed; then it is deleted later.
    void presentViewController(ViewControllerBase* controller, bool animated, std::function<void()> completion = {});
    // Dismisses the screen this one presents, or, when it presents none, this
    // screen itself from its presenter.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewControllerBase* presentedViewController() const { return presented_; }
    ViewControllerBase* presentingViewController() const { return presenting_; }

    // Containers drive the appearance events through these; each event is
    // delivered once per transition.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool appearing, bool animated);
    void setParentViewController(ViewControllerBase* parent) { parent_ = parent; }

signals:
    void navigationItemChanged();

protected:
    // Builds the view; the default is an empty white widget of the screen size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Containers pass appearance events on to the child that is shown.
    virtual void forwardAppearance(bool /*appearing*/, bool /*begin*/, bool /*animated*/) {}

    void setView(QWidget* view);

private:
    QPointer<QWidget> view_;
    bool loading_ = false;
    enum class Transition { None, Appearing, Disappearing };
    bool appeared_ = false;
    Transition transition_ = Transition::None;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    ViewControllerBase* parent_ = nullptr;
    QPointer<ViewControllerBase> presented_;
    QPointer<ViewControllerBase> presenting_;
};

}  // namespace platform::ui
