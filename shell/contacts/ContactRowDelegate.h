#pragma once
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the rows of the contacts list and of its search results: the
// customer-service button, the grey section headers and the name rows.
class ContactRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kHeaderHeight = 22;
    // Room kept free on the right for the section index strip.
    static constexpr int kIndexMargin = 22;

    explicit ContactRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintServiceButton(QPainter* painter, const QRect& rect, bool pressed) const;
    QPixmap serviceIcon_;
};
