#pragma once
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QModelIndex;

namespace platform::ui {

// Implemented by a list's delegate that draws a row as several texts: what
// each part shows and where, so a row can be read part by part (as a person
// reads it) rather than as the model's one line of text.
class RowTexts {
public:
    struct Text {
        QString shown;  // as drawn, "…" included
        QRect room;     // where it is drawn, in the row's points
        QFont font;
        int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    virtual ~RowTexts() = default;
    virtual QList<Text> rowTexts(const QModelIndex& index) const = 0;
};

}  // namespace platform::ui
