#pragma once
#include "platform/ui/ViewControllerBase.h"

class QLineEdit;

// The local area code ("bendiquhao") put in front of short numbers; stored
// only by "确定", and only with 3 to 5 digits.
class LocalDisNumSetViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit LocalDisNumSetViewController(QObject* parent = nullptr);

    QLineEdit* districNumField() const { return DistricNumField_; }
    void confirmAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QLineEdit* DistricNumField_ = nullptr;
};
