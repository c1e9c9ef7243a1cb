/*
 * A fixed-size contact row with three side-by-side buttons, each tagged with a Tag value kept as a
 * dynamic property. Each handler first marks its own button through selectOnly, then acts. The
 * call goes to the shared call-type choice, while message and share both open the same messages
 * link built by smsAddress.
 */
#include "shell/contacts/AddressBookCell.h"

#include "platform/core/Paths.h"
#include "platform/ui/UrlOpener.h"
#include "shell/call/Common.h"
#include "shell/contacts/MyButton.h"

#include <QDebug>
#include <QUrl>

namespace {
QPixmap picture(const QString& name) {
    return QPixmap(platform::Paths::pathForResource(name, QStringLiteral("png")));
}
}  // namespace

AddressBookCell::AddressBookCell(const Common& calling, QWidget* parent) : QWidget(parent), calling_(calling) {
    resize(320, kHeight);
    auto* container = new QWidget(this);
    container->setObjectName("cellButtons");
    container->setAttribute(Qt::WA_StyledBackground);
    container->setStyleSheet("#cellButtons { background: rgb(220,220,220); }");
    container->setGeometry(rect());
    // The buttons sit at x 0, 106 and 212, each 106 wide, filling 318 of the 320-pixel row; the
    // call button starts selected.
    callButton_ = addButton(container, 0, CallTag, QStringLiteral("tingtong"), QStringLiteral("打电话"));
    mailButton_ = addButton(container, 106, MailTag, QStringLiteral("mail"), QStringLiteral("发信息"));
    shareButton_ = addButton(container, 212, ShareTag, QStringLiteral("diaohuan"), QStringLiteral("分享"));
    connect(callButton_, &QPushButton::clicked, this, [this] { dial(); });
    connect(mailButton_, &QPushButton::clicked, this, [this] { sendMail(); });
    connect(shareButton_, &QPushButton::clicked, this, [this] { share(); });
    callButton_->setSelected(true);
}

MyButton* AddressBookCell::addButton(QWidget* container, int x, Tag tag, const QString& image, const QString& title) {
    auto* button = new MyButton(container);
    // The tag is stored as a property so that buttonWithTag can find a button by its number. An
    // unknown tag matches none and gives nullptr.
    button->setProperty("tag", static_cast<int>(tag));
    button->setGeometry(x, 5, 106, kHeight - 5);
    QFont font = button->font();
    font.setPixelSize(15);
    button->setFont(font);
    button->setText(title);
    button->setImages(picture(QStringLiteral("black") + image), picture(QStringLiteral("orange") + image));
    return button;
}

MyButton* AddressBookCell::buttonWithTag(int tag) const {
    for (MyButton* button : {callButton_, mailButton_, shareButton_})
        if (button->property("tag").toInt() == tag) return button;
    return nullptr;
}

// Selects the button with the given tag and deselects the others. A tag matching no button
// deselects all three.
void AddressBookCell::selectOnly(int tag) {
    for (int each : {CallTag, MailTag, ShareTag})
        if (MyButton* button = buttonWithTag(each)) button->setSelected(each == tag);
}

void AddressBookCell::dial() {
    selectOnly(CallTag);
    qDebug().noquote() << QStringLiteral("mingzi:%1  dianhua:%2").arg(phoneName, phoneNum);
    // The same choice as every other calling screen.
    calling_.showCallTypeView(phoneNum, phoneName, phoneName);
}

void AddressBookCell::sendMail() {
    selectOnly(MailTag);
    platform::ui::UrlOpener::openOrTell(smsAddress(phoneNum), this);
    qDebug().noquote() << QStringLiteral("send mail to name %1 and send mail to num:%2").arg(phoneName, phoneNum);
}

void AddressBookCell::share() {
    selectOnly(ShareTag);
    platform::ui::UrlOpener::openOrTell(smsAddress(phoneNum), this);
    qDebug().noquote() << QStringLiteral("share to name %1 and share to num:%2").arg(phoneName, phoneNum);
}

QString AddressBookCell::smsAddress(const QString& number) {
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(number));
    if (encoded == number) return QStringLiteral("sms://%1").arg(number);
    return QStringLiteral("sms:%1").arg(encoded);
}
