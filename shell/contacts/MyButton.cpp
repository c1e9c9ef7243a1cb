/*
 * Draws a flat push button by hand. paintEvent shades the face while pressed and uses the selected
 * picture when selected and one is set, else the normal one. It places picture and title into the
 * fixed rectangles from the two static layout methods and colours the title through titleColor.
 * setImages and setSelected store state and ask for a repaint.
 */
#include "shell/contacts/MyButton.h"

#include <QPainter>

MyButton::MyButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
}

QRect MyButton::titleRectForContentRect(const QRect&) {
    return {50, 5, 60, 25};
}

QRect MyButton::imageRectForContentRect(const QRect&) {
    return {10, 5, 30, 30};
}

void MyButton::setImages(const QPixmap& normal, const QPixmap& selected) {
    normal_ = normal;
    selectedImage_ = selected;
    update();
}

void MyButton::setSelected(bool selected) {
    // Setting the same state returns early, so no repaint is scheduled.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QColor MyButton::titleColor() const {
    return selected_ ? QColor(255, 127, 0) : QColor(Qt::black);
}

void MyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 20));
    const QPixmap& picture = selected_ && !selectedImage_.isNull() ? selectedImage_ : normal_;
    // A null picture is skipped, so a button without images shows only its title.
    if (!picture.isNull()) painter.drawPixmap(imageRectForContentRect(rect()), picture);
    painter.setFont(font());
    painter.setPen(titleColor());
    painter.drawText(titleRectForContentRect(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
