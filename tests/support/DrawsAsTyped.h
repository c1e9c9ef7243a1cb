#pragma once
// Whether a label shows its text as the characters typed: markup from a
// server, a file or the address book must draw as those very characters.
#include <QImage>
#include <QLabel>

namespace test_support {

// True when the label draws the same pixels as it does with its text read
// as plain text: no picture, colour or size taken from markup in the text.
inline bool drawsAsTyped(QLabel* label) {
    if (!label) return false;
    label->ensurePolished();
    const QImage shown = label->grab().toImage();
    const Qt::TextFormat format = label->textFormat();
    label->setTextFormat(Qt::PlainText);
    const QImage plain = label->grab().toImage();
    label->setTextFormat(format);
    return shown == plain;
}

// True when a label's text is the typed text, or, where the label is too
// narrow for it, the typed text's beginning followed by an ellipsis.
inline bool isTypedOrItsBeginning(const QString& shown, const QString& typed) {
    if (shown == typed) return true;
    const QChar ellipsis(0x2026);
    return shown.size() > 1 && shown.endsWith(ellipsis) && typed.startsWith(shown.chopped(1));
}

}  // namespace test_support

using test_support::drawsAsTyped;
using test_support::isTypedOrItsBeginning;
