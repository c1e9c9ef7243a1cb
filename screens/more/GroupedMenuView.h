#pragma once
#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <functional>

class QPushButton;

// A grouped table of plain rows: sections of titles, 40 points a row, the
// disclosure mark on each, an optional footer under the last section.
class GroupedMenuView : public QScrollArea {
    Q_OBJECT
public:
    using TapHandler = std::function<void(int section, int row)>;

    explicit GroupedMenuView(QWidget* parent = nullptr);

    void setSections(const QList<QStringList>& sections, const QString& lastFooter, TapHandler onTap);
    const QList<QStringList>& sections() const { return sections_; }
    // The row's cell, for tapping and reading in tests; null when out of range.
    QPushButton* cell(int section, int row) const;

    static constexpr int kRowHeight = 40;

private:
    QList<QStringList> sections_;
    QList<QList<QPushButton*>> cells_;
};
