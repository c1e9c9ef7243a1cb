#include "platform/ui/FittingLabel.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace platform::ui {

FittingLabel::FittingLabel(QWidget* parent) : Label(parent) {}

FittingLabel::FittingLabel(const QString& text, QWidget* parent) : Label(text, parent) {}

QFont FittingLabel::shownFont() const {
    // The label's own font, style sheet included, is the largest size.
    QFont shown = font();
    const int width = contentsRect().width();
    for (int pixels = QFontInfo(shown).pixelSize(); pixels > smallest_; --pixels) {
        shown.setPixelSize(pixels);
        if (QFontMetrics(shown).horizontalAdvance(text()) <= width) return shown;
    }
    shown.setPixelSize(qMin(smallest_, QFontInfo(font()).pixelSize()));
    return shown;
}

QString FittingLabel::shownText() const {
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void FittingLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the frame and a style sheet's background
    QPainter painter(this);
    painter.setFont(shownFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace platform::ui
