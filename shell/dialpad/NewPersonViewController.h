#pragma once
#include "platform/ui/ViewControllerBase.h"

#include <QString>
#include <functional>

class QLineEdit;

// The new-contact screen: family and given name and one phone number,
// saved into the address book, or cancelled. Tells its completion either way.
class NewPersonViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    using Completion = std::function<void(bool saved)>;

    NewPersonViewController(const QString& phone, Completion completion, QObject* parent = nullptr);

    QLineEdit* lastNameEdit() const { return lastName_; }
    QLineEdit* firstNameEdit() const { return firstName_; }
    QLineEdit* phoneEdit() const { return phone_; }
    void save();
    void cancel();

protected:
    void viewDidLoad() override;

private:
    QString initialPhone_;
    Completion completion_;
    QLineEdit* lastName_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLineEdit* phone_ = nullptr;
};
