#pragma once
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewControllerBase.h"

#include <QPointer>

// The main tab screen shown while an account is bound. Other screens reach
// the one created last through sharedInstance().
class ViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The main tab screen created last, or nothing before the first one.
    static ViewController* sharedInstance();

    platform::ui::TabBarController* tabBarControllerOfScreen() const { return tabs_; }
    QString sipphone() const { return sipphone_; }

protected:
    void loadView() override;
    void forwardAppearance(bool appearing, bool begin, bool animated) override;

private:
    platform::ui::TabBarController* tabs_ = nullptr;
    QString sipphone_;
};
