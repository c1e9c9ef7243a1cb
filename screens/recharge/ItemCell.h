#pragma once
#include "screens/recharge/RechargeTableCell.h"

class QLabel;

// The head row of a recharge section: an icon and the section's name (the
// label with tag 1).
class ItemCell : public RechargeTableCell {
    Q_OBJECT
public:
    static constexpr int kNameTag = 1;

    explicit ItemCell(QWidget* parent = nullptr);

    QLabel* lab() const { return lab_; }
    QLabel* imageView() const { return imageView_; }
    // The label of that tag among the cell's children, or none.
    QLabel* viewWithTag(int tag) const;
    // A bundle picture by name; the empty name shows none.
    void setImageNamed(const QString& name);

private:
    QLabel* lab_;
    QLabel* imageView_;
};
