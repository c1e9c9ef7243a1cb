#pragma once
#include <QString>
#include <QWidget>

class Common;

class MyButton;

// A row for one number with three buttons: call, message and share. The
// tapped button turns orange, the two others black.
class AddressBookCell : public QWidget {
    Q_OBJECT
public:
    enum Tag { CallTag = 120, MailTag = 121, ShareTag = 122 };
    static constexpr int kHeight = 44;

    explicit AddressBookCell(const Common& calling, QWidget* parent = nullptr);

    MyButton* callButton() const { return callButton_; }
    MyButton* mailButton() const { return mailButton_; }
    MyButton* shareButton() const { return shareButton_; }
    MyButton* buttonWithTag(int tag) const;

    QString phoneNum;   // the number the row acts on
    QString phoneName;  // the name calls are placed with

    void dial();
    void sendMail();
    void share();

    // The messages link of a number: "sms://" and the number; a number
    // with characters a link cannot carry there ("+", blanks) goes
    // percent-encoded after "sms:" instead, so the link stays valid.
    static QString smsAddress(const QString& number);

private:
    MyButton* addButton(QWidget* container, int x, Tag tag, const QString& image, const QString& title);
    void selectOnly(int tag);

    const Common& calling_;
    MyButton* callButton_ = nullptr;
    MyButton* mailButton_ = nullptr;
    MyButton* shareButton_ = nullptr;
};
