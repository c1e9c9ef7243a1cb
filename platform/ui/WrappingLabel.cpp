#include "platform/ui/WrappingLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace platform::ui {

namespace {

// Lays the text out at the width; returns the height of its lines.
qreal layOut(QTextLayout& layout, Qt::Alignment alignment, int width) {
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : Label(text, parent) {
    setWordWrap(true);
}

QStringList WrappingLabel::lines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    layOut(layout, Qt::AlignLeft, width);
    QStringList shown;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        shown << text.mid(line.textStart(), line.textLength());
    }
    return shown;
}

QStringList WrappingLabel::shownLines() const {
    return lines(text(), font(), contentsRect().width());
}

int WrappingLabel::margins() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right();
}

int WrappingLabel::heightForWidth(int width) const {
    QTextLayout layout(text(), font());
    const QMargins m = contentsMargins();
    return qCeil(layOut(layout, alignment(), width - margins())) + m.top() + m.bottom();
}

QSize WrappingLabel::sizeHint() const {
    // One line as long as the text when nothing limits the width.
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const QString& line : text().split(QLatin1Char('\n'))) widest = qMax(widest, metrics.horizontalAdvance(line));
    const int width = widest + margins();
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const {
    // Any width: the text takes as many lines as the width asks for.
    return QSize(0, fontMetrics().height());
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the frame and a style sheet's background
    const QRect area = contentsRect();
    QTextLayout layout(text(), font());
    const qreal height = layOut(layout, alignment(), area.width());
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter) top += (area.height() - height) / 2;
    if (alignment() & Qt::AlignBottom) top += area.height() - height;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}

}  // namespace platform::ui
