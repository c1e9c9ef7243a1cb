/*
 * A row widget whose label shows the number given to setPhoneName. Its button instead calls the
 * quick number stored under the button's tag, passing it with the stored name to the shared
 * call-type choice.
 */
#include "shell/calltime/PhoneView.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "services/state/DefaultsKeys.h"
#include "shell/call/Common.h"

#include <QLabel>
#include <QPushButton>

PhoneView::PhoneView(const Common& calling, QWidget* parent)
    : QWidget(parent),
      calling_(calling),
      phoneLabel_(new platform::ui::Label(this)),
      callButton_(new QPushButton(this)) {
    phoneLabel_->setGeometry(65, 15, 200, 21);
    phoneLabel_->setStyleSheet(QStringLiteral("font-size: 18px; background: transparent;"));
    callButton_->setGeometry(15, 10, 30, 30);
    const QString picture = platform::Paths::pathForResource(QStringLiteral("detail_12"), QStringLiteral("png"));
    callButton_->setFlat(true);
    callButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-image: url(%1); }").arg(picture));
    connect(callButton_, &QPushButton::clicked, this, [this] { callAction(); });
}

void PhoneView::setPhoneName(const QString& name, const QString& number) {
    phoneName_ = name;
    phoneNum_ = number;
    phoneLabel_->setText(number);
}

void PhoneView::callAction() {
    // The quick number is the one called, not the number shown.
    const auto& defaults = platform::UserDefaults::standard();
    // The key is "peoNum" followed by the tag, so tag 3 reads "peoNum3". A missing entry gives an
    // empty number, and the number set by setPhoneName is overwritten.
    phoneNum_ = defaults.string(QStringLiteral("peoNum%1").arg(tag_)).value_or(QString());
    phoneName_ = defaults.string(QString::fromLatin1(keys::PhoneName)).value_or(QString());
    calling_.showCallTypeView(phoneNum_, phoneName_, phoneName_);
}
