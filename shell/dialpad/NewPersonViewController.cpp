#include "shell/dialpad/NewPersonViewController.h"

#include "platform/addressbook/AddressBook.h"

#include <QFormLayout>
#include <QLineEdit>

NewPersonViewController::NewPersonViewController(const QString& phone, Completion completion, QObject* parent)
    : ViewControllerBase(parent), initialPhone_(phone), completion_(std::move(completion)) {
    setTitle(QStringLiteral("新建联系人"));
    setLeftBarButton({QStringLiteral("取消"), {}, [this] { cancel(); }});
    setRightBarButton({QStringLiteral("完成"), {}, [this] { save(); }});
}

void NewPersonViewController::viewDidLoad() {
    auto* form = new QFormLayout(view());
    form->setContentsMargins(16, 16, 16, 16);
    lastName_ = new QLineEdit(view());
    firstName_ = new QLineEdit(view());
    phone_ = new QLineEdit(initialPhone_, view());
    form->addRow(QStringLiteral("姓"), lastName_);
    form->addRow(QStringLiteral("名"), firstName_);
    form->addRow(QStringLiteral("电话"), phone_);
}

void NewPersonViewController::save() {
    view();
    const QString phone = phone_->text().trimmed();
    const bool saved = !(lastName_->text().trimmed().isEmpty() && firstName_->text().trimmed().isEmpty() &&
                         phone.isEmpty()) &&
                       platform::AddressBook::createPerson(firstName_->text().trimmed(), lastName_->text().trimmed(),
                                                           phone.isEmpty() ? QStringList{} : QStringList{phone}) != 0;
    if (completion_) completion_(saved);
}

void NewPersonViewController::cancel() {
    if (completion_) completion_(false);
}
