/*
 * Form screen for a new address-book contact, prefilled with a number; both bar buttons end in the
 * completion, which gets true only when a contact was created.
 */
#include "shell/dialpad/NewPersonViewController.h"

#include "platform/addressbook/AddressBook.h"
#include "shell/account/GroupedForm.h"

#include <QLineEdit>
#include <QVBoxLayout>

NewPersonViewController::NewPersonViewController(const QString& phone, Completion completion, QObject* parent)
    : ViewControllerBase(parent), initialPhone_(phone), completion_(std::move(completion)) {
    setTitle(QStringLiteral("新建联系人"));
    // Cancel reports false; Done tries to save, and both leave dismissal to the completion.
    setLeftBarButton({QStringLiteral("取消"), {}, [this] { cancel(); }});
    setRightBarButton({QStringLiteral("完成"), {}, [this] { save(); }});
}

void NewPersonViewController::viewDidLoad() {
    // The address book's own form: the name in one group, the number in
    // another, on the grouped grey page, from the top down.
    QWidget* page = view();
    page->setObjectName("newPersonPage");
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(GroupedForm::styleSheet("newPersonPage"));
    lastName_ = new QLineEdit;
    lastName_->setPlaceholderText(QStringLiteral("姓氏"));
    firstName_ = new QLineEdit;
    firstName_->setPlaceholderText(QStringLiteral("名字"));
    phone_ = new QLineEdit(initialPhone_);
    phone_->setPlaceholderText(QStringLiteral("电话号码"));
    // The number field asks the input method for dialable characters only.
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 15, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(
        GroupedForm::group({{QStringLiteral("姓"), lastName_}, {QStringLiteral("名"), firstName_}}, page, 50));
    layout->addSpacing(20);
    layout->addWidget(GroupedForm::group({{QStringLiteral("电话"), phone_}}, page, 50));
    layout->addStretch(1);
    // Focus starts in the family name field, the first in the form.
    lastName_->setFocus();
}

void NewPersonViewController::save() {
    // Loads the view so the fields exist even if save comes before it is shown.
    view();
    const QString phone = phone_->text().trimmed();
    // Three blank fields give false without calling the address book; otherwise saved means
    // createPerson returned nonzero.
    const bool saved =
        !(lastName_->text().trimmed().isEmpty() && firstName_->text().trimmed().isEmpty() && phone.isEmpty()) &&
        platform::AddressBook::createPerson(firstName_->text().trimmed(), lastName_->text().trimmed(),
                                            phone.isEmpty() ? QStringList{} : QStringList{phone}) != 0;
    if (completion_) completion_(saved);
}

void NewPersonViewController::cancel() {
    // Cancelling always reports false.
    if (completion_) completion_(false);
}
