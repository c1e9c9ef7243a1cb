#pragma once
#include <QString>
#include <QWidget>

// A row of the recharge tab's table. Cells are kept by kind and handed out
// again when the table is reloaded, like the phone's table cells.
class RechargeTableCell : public QWidget {
    Q_OBJECT
public:
    explicit RechargeTableCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    // The table asks a row once per tap whether it is selected.
    virtual bool isSelected() { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

signals:
    void pressed(RechargeTableCell* cell);
    void tapped(RechargeTableCell* cell);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString reuseIdentifier_;
    bool selected_ = false;
    bool highlighted_ = false;
};
