#pragma once
#include <QLayout>

namespace platform::ui {

// Lays out a bar of a left button, a title and a right button, added in
// that order (a bar without a left button adds a hidden one). The buttons
// keep their size at the bar's ends; the title stays centred on the whole
// bar where it can, moves away from a button it would reach, and gets no
// more than the room between the buttons (its label ends it in "…").
class BarLayout : public QLayout {
public:
    static constexpr int kTitleGap = 4;  // kept clear between the title and a button

    explicit BarLayout(QWidget* bar);
    ~BarLayout() override;

    // The title's place on a bar, given the room between the buttons
    // (from x `roomLeft` up to, not including, `roomRight`).
    static QRect titleRect(const QRect& bar, int roomLeft, int roomRight, int titleWidth);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    enum Part { Left, Title, Right, PartCount };
    QLayoutItem* shown(Part part) const;
    QSize partsSize(bool withTitle) const;

    QLayoutItem* parts_[PartCount] = {};
};

}  // namespace platform::ui
