#include "shell/call/StatusLine.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

StatusLine::StatusLine(QWidget* parent) : platform::ui::Label(parent) {
    setContentsMargins(8, 0, 8, 0);  // no letter against the screen's edge
}

void StatusLine::setStatus(const QString& text) {
    status_ = text;
    fit();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    platform::ui::Label::resizeEvent(event);
    fit();
}

void StatusLine::fit() {
    ensurePolished();  // the style sheet's font is the one drawn
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    const int room = qMax(1, contentsRect().height() / qMax(1, metrics.lineSpacing()));
    QTextLayout layout(status_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == room) {  // more than there is room for
            lines.last() = metrics.elidedText(status_.mid(lastStart), Qt::ElideRight, width);
            break;
        }
        lastStart = line.textStart();
        lines.append(status_.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    setText(lines.join(QLatin1Char('\n')));
}
