#pragma once
#include "screens/recharge/RechargeTableCell.h"

class QLabel;

// The notes row under the data packages; it never shows a selected state.
class FootInfoCell : public RechargeTableCell {
    Q_OBJECT
public:
    explicit FootInfoCell(QWidget* parent = nullptr);
    QLabel* lab() const { return lab_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* lab_;
};
