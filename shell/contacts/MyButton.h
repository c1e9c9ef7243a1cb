#pragma once
#include <QPixmap>
#include <QPushButton>

// A button that puts its picture and its title at fixed places, whatever
// its size: the picture at x 10, y 5 (30 by 30), the title at x 50, y 5
// (60 by 25). Selected, it shows its selected picture and an orange title.
class MyButton : public QPushButton {
    Q_OBJECT
public:
    explicit MyButton(QWidget* parent = nullptr);

    static QRect titleRectForContentRect(const QRect& contentRect);
    static QRect imageRectForContentRect(const QRect& contentRect);

    void setImages(const QPixmap& normal, const QPixmap& selected);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The title's colour in the current state.
    QColor titleColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap normal_;
    QPixmap selectedImage_;
    bool selected_ = false;
};
