#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;

namespace platform::ui {

// A blocking alert drawn over the key window: a title, a message and
// buttons. Button indices follow the phone platform: the cancel button is 0
// and the other buttons follow from 1; without a cancel button the others
// start at 0. Tapping a button closes the alert, then calls the handler.
class AlertView : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(int buttonIndex)>;

    AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
              const QStringList& otherButtonTitles, Handler handler = {});
    ~AlertView() override;

    // The application's convention for a missing precondition: "提醒" with
    // the single button "确  定".
    static AlertView* remind(const QString& message, Handler handler = {});

    void show();
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    QString title() const { return title_; }
    QString message() const { return message_; }
    QStringList buttonTitles() const { return titles_; }
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }

    // Taps the button with the given index, as the user would.
    void clickButtonAtIndex(int index);

    // The alerts on screen, oldest first.
    static QList<AlertView*> visibleAlerts();

private:
    QString title_;
    QString message_;
    QStringList titles_;
    bool hasCancel_ = false;
    int tag_ = 0;
    bool answered_ = false;
    Handler handler_;
};

}  // namespace platform::ui
