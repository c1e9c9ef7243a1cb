#pragma once
#include <QPair>
#include <QStyledItemDelegate>

// Draws a search result row: contact icon, name, call symbol and number,
// with the typed digits marked in the number. Rows are painted rather than
// built from widgets, so a first digit matching thousands of numbers costs
// no more than the rows in sight.
class ContactCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 39;

    explicit ContactCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Start and length of the first occurrence of the typed text in the
    // number; (-1, 0) when it does not occur there (a name match).
    static QPair<int, int> matchRange(const QString& number, const QString& typed);
};
