#include "shell/dialpad/ContactCell.h"

#include "platform/core/Paths.h"

#include <QLabel>
#include <QPixmap>

ContactCell::ContactCell(QWidget* parent)
    : QWidget(parent), nameLabel_(new QLabel(this)), numberLabel_(new QLabel(this)) {
    setFixedSize(320, 39);
    setObjectName("contactCell");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#contactCell { background: #fafafa; border-bottom: 1px solid #e2e2e2; }");
    auto* icon = new QLabel(this);
    icon->setGeometry(2, 2, 35, 35);
    icon->setPixmap(QPixmap(platform::Paths::pathForResource("contacts", "png"))
                        .scaled(35, 35, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* symbol = new QLabel(this);
    symbol->setGeometry(190, 12, 13, 15);
    symbol->setPixmap(QPixmap(platform::Paths::pathForResource("symbol_call", "png"))
                          .scaled(13, 15, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QFont font;
    font.setPixelSize(14);
    nameLabel_->setFont(font);
    nameLabel_->setGeometry(40, 0, 150, 39);
    nameLabel_->setStyleSheet("color: black; background: transparent;");
    numberLabel_->setFont(font);
    numberLabel_->setGeometry(205, 0, 110, 39);
    numberLabel_->setStyleSheet("color: black; background: transparent;");
    numberLabel_->setTextFormat(Qt::RichText);
}

QString ContactCell::highlighted(const QString& number, const QString& typed) {
    const qsizetype at = typed.isEmpty() ? -1 : number.indexOf(typed);
    if (at < 0) return number.toHtmlEscaped();
    return number.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"color:#f07800\">") +
           number.mid(at, typed.size()).toHtmlEscaped() + QStringLiteral("</span>") +
           number.mid(at + typed.size()).toHtmlEscaped();
}

void ContactCell::setContact(const Contact& contact, const QString& typed) {
    contact_ = contact;
    nameLabel_->setText(contact.name);
    numberLabel_->setText(highlighted(contact.phone, typed));
}
