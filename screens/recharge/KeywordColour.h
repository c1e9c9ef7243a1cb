#pragma once
#include <QString>
#include <optional>
#include <utility>

class QLabel;

// Shows a text in a label with one range of it in red (the phone's
// attributed text); without a range the text is shown plain.
class KeywordColour {
public:
    static void show(QLabel* label, const QString& text, std::optional<std::pair<int, int>> redRange);
    // The rich text for it: escaped, line feeds kept.
    static QString html(const QString& text, std::pair<int, int> redRange);
};
