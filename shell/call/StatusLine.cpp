#include "shell/call/StatusLine.h"

#include "platform/ui/WrappingLabel.h"

#include <QFontMetrics>
#include <QStringList>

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
    QStringList lines = platform::ui::WrappingLabel::lines(status_, font(), width);
    if (lines.size() > room) {  // more than there is room for
        // The last line there is room for takes the rest, ended in "…".
        qsizetype lastStart = 0;
        for (int i = 0; i < room - 1; ++i) lastStart += lines[i].size();
        lines = lines.mid(0, room);
        lines.last() = metrics.elidedText(status_.mid(lastStart), Qt::ElideRight, width);
    }
    setText(lines.join(QLatin1Char('\n')));
}
