/*
 * Builds rich text with one span in red, each part escaped with its line feeds turned into breaks,
 * and shows the text plain when there is no range.
 */
#include "screens/recharge/KeywordColour.h"

#include <QLabel>

namespace {
QString escaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}
}  // namespace

QString KeywordColour::html(const QString& text, std::pair<int, int> redRange) {
    const auto [start, length] = redRange;
    // For "abcdef" and range (2, 3) the parts are "ab", a red "cde" and "f".
    return escaped(text.left(start)) + QStringLiteral("<span style=\"color:#ff0000\">") +
           escaped(text.mid(start, length)) + QStringLiteral("</span>") + escaped(text.mid(start + length));
}

void KeywordColour::show(QLabel* label, const QString& text, std::optional<std::pair<int, int>> redRange) {
    if (redRange && !text.isEmpty()) {
        label->setTextFormat(Qt::RichText);
        label->setText(html(text, *redRange));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    // The unformatted text is kept on the label whichever format was used.
    label->setProperty("plainText", text);
}
