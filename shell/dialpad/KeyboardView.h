#pragma once
#include "shell/call/PadDisplay.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class KeyboardDelegate;
class MsgPlaySound;
class QPushButton;

// The dial pad's twelve keys under a top bar with the add-contact button,
// the number display (at most 25 characters) and the delete button (one
// character per press, everything when held for a second). The pad slides
// down so that only its top bar stays in sight.
class KeyboardView : public QWidget, public PadDisplay {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 264;
    static constexpr int kTopBarHeight = 52;
    static constexpr int kMaxLength = 25;
    static constexpr int kLongPressMs = 1000;

    explicit KeyboardView(QWidget* parent = nullptr);
    ~KeyboardView() override;

    // The pad created last, or nothing.
    static KeyboardView* sharedInstance();

    void setDelegate(KeyboardDelegate* delegate) { delegate_ = delegate; }
    KeyboardDelegate* delegate() const { return delegate_; }
    int viewheight() const { return viewheight_; }
    void setViewheight(int height) { viewheight_ = height; }
    bool blnShowKeyboard() const { return blnShowKeyboard_; }

    QString text() const;
    void setNewTitle(const QString& text) override;

    // Key with tag 0..11 pressed (touch down).
    void keyDown(int tag);
    // Delete pressed (touch down) and released (inside or outside).
    void deletePhoneNumber();
    void buttonTouchUpOutside();
    void phoneNewClicked();
    void boda();
    // Slide the pad up (all of it above viewheight) or down (only its top bar).
    void showPad();
    void hidePad();

    QPushButton* bgPhonePadEdit() const { return display_; }
    QPushButton* keyButton(int tag) const { return keys_.value(tag); }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* addButton() const { return add_; }

    // Character and sound name of a key tag.
    static QString characterFor(int tag);
    static QString soundNameFor(int tag);

protected:
    // A physical keyboard types on the pad: digits, "*", "#", Backspace.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void lazyButtontouchDown();
    void playDialSound();

    KeyboardDelegate* delegate_ = nullptr;
    int viewheight_ = 0;
    bool blnShowKeyboard_ = true;
    QString text_;  // the whole number; the display may show only its end
    QPushButton* display_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QList<QPushButton*> keys_;
    QString preString_;
    QString suString_;
    QHash<QString, MsgPlaySound*> sounds_;
    int longPressGeneration_ = 0;
};
