#pragma once
#include <QString>
#include <QWidget>

class Common;

class QLabel;
class QPushButton;

// A number line with a call button that calls the stored quick number
// ("peoNum" and the button's tag) through the call-type choice.
class PhoneView : public QWidget {
    Q_OBJECT
public:
    explicit PhoneView(const Common& calling, QWidget* parent = nullptr);

    void setPhoneName(const QString& name, const QString& number);
    void callAction();

    QLabel* phoneLabel() const { return phoneLabel_; }
    QPushButton* callButton() const { return callButton_; }
    // The button's tag picks the stored number "peoNum%d"; 0 when never set.
    void setCallButtonTag(int tag) { tag_ = tag; }
    QString phoneName() const { return phoneName_; }
    QString phoneNum() const { return phoneNum_; }

private:
    const Common& calling_;
    QLabel* phoneLabel_;
    QPushButton* callButton_;
    int tag_ = 0;
    QString phoneName_;
    QString phoneNum_;
};
