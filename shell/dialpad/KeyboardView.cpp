/*
 * Builds the dial pad: a top bar with the add, display and delete buttons over a grid of twelve
 * keys, and turns presses into edits of the typed number. Every edit goes through setNewTitle,
 * which stores the full text, shows its elided end and passes the full text to the delegate. Each
 * accepted key also tells the delegate to hide the image and show the call button, and a deletion
 * that leaves the text empty tells it the opposite. Holding delete is timed with a generation
 * counter, and key sounds are made on first use and cached per file.
 */
#include "shell/dialpad/KeyboardView.h"

#include <QKeyEvent>
#include <QLabel>

#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"
#include "services/state/DefaultsKeys.h"
#include "shell/dialpad/KeyboardDelegate.h"
#include "shell/dialpad/MsgPlaySound.h"

#include <QPushButton>

namespace {
// Letters under the digits, as on every phone's keys.
const char* const kLetters[12] = {"", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ", "", "+", ""};
}  // namespace

KeyboardView::KeyboardView(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    setObjectName("keyboardView");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        "#keyboardView { background: #f4f4f4; }"
        " #topBar { background: #e6e8eb; border-bottom: 1px solid #c8c8c8; }"
        " #phoneDisplay { color: black; font-weight: bold; font-size: 22px; text-align: left;"
        "   padding-left: 2px; padding-right: 50px; border: none; background: white; border-radius: 4px; }"
        " #padKey { background: white; border: 1px solid #d4d4d4; }"
        " #keyDigit { color: #222; font-size: 24px; background: transparent; }"
        " #keyLetters { color: #777; font-size: 11px; background: transparent; }"
        " #padKey:pressed { background: #cfd8e3; }"
        " #addButton, #deleteButton { border: none; font-size: 22px; color: #4a6b8c; }"
        " #addButton:pressed, #deleteButton:pressed { background: #cfd8e3; }");
    auto* topBar = new QWidget(this);
    topBar->setObjectName("topBar");
    topBar->setAttribute(Qt::WA_StyledBackground);
    topBar->setGeometry(0, 0, kWidth, kTopBarHeight);

    add_ = new QPushButton(QStringLiteral("+"), topBar);
    add_->setObjectName("addButton");
    add_->setGeometry(0, 0, 47, kTopBarHeight);
    // Add reacts on click (release inside), unlike the keys and delete, which react on press.
    connect(add_, &QPushButton::clicked, this, [this] { phoneNewClicked(); });

    display_ = new QPushButton(topBar);
    display_->setObjectName("phoneDisplay");
    display_->setGeometry(47, 6, 226, kTopBarHeight - 12);
    // A tap on the display does nothing, and must not fail.

    delete_ = new QPushButton(QStringLiteral("⌫"), topBar);
    delete_->setObjectName("deleteButton");
    delete_->setGeometry(270, 0, 50, kTopBarHeight);
    // Delete acts on touch down: one character goes at once, and the hold timer starts.
    connect(delete_, &QPushButton::pressed, this, [this] { deletePhoneNumber(); });
    // Release, inside or outside, bumps the generation so the pending clear is dropped.
    connect(delete_, &QPushButton::released, this, [this] { buttonTouchUpOutside(); });

    auto* keyArea = new QWidget(this);
    keyArea->setGeometry(0, kTopBarHeight, kWidth, kHeight - kTopBarHeight);
    // Column offsets and widths: 106 + 108 + 106 = 320 = kWidth, and 0 + 106 = 106, 106 + 108 =
    // 214 give the starts.
    static const int xs[3] = {0, 106, 214};
    static const int ws[3] = {106, 108, 106};
    for (int tag = 0; tag < 12; ++tag) {
        auto* key = new QPushButton(keyArea);
        key->setObjectName("padKey");
        key->setProperty("tag", tag);
        key->setAccessibleName(characterFor(tag));
        // Four rows of 53 fill 4 × 53 = 212 = kHeight − kTopBarHeight; e.g. tag 10 ("0") lands in
        // column 1 at x 106, row 3 at y 159.
        key->setGeometry(xs[tag % 3], 53 * (tag / 3), ws[tag % 3], 53);
        // The digit on one line for every key, the letters smaller under it.
        auto* digit = new platform::ui::Label(characterFor(tag), key);
        digit->setObjectName("keyDigit");
        digit->setGeometry(0, 5, key->width(), 28);
        auto* letters = new platform::ui::Label(QString::fromLatin1(kLetters[tag]), key);
        letters->setObjectName("keyLetters");
        letters->setGeometry(0, 33, key->width(), 14);
        for (QLabel* line : {digit, letters}) {
            line->setAlignment(Qt::AlignCenter);
            // The labels let presses through, so the key button beneath gets them.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Keys fire on press, not click, so a digit appears at touch down.
        connect(key, &QPushButton::pressed, this, [this, tag] { keyDown(tag); });
        keys_.append(key);
    }
}

KeyboardView::~KeyboardView() = default;

KeyboardView* KeyboardView::sharedInstance() {
    // Null when the shared display is not a KeyboardView, as dynamic_cast yields null for a
    // pointer of another type.
    return dynamic_cast<KeyboardView*>(PadDisplay::shared());
}

// Tags run in phone order: 0..8 give "1".."9", 9 gives "*", 10 "0", 11 "#"; any other tag gives an
// empty string, which keyDown takes as "ignore".
QString KeyboardView::characterFor(int tag) {
    if (tag >= 0 && tag <= 8) return QString::number(tag + 1);
    if (tag == 9) return QStringLiteral("*");
    if (tag == 10) return QStringLiteral("0");
    if (tag == 11) return QStringLiteral("#");
    return {};
}

QString KeyboardView::soundNameFor(int tag) {
    // Same tag order as characterFor; an unknown tag gives an empty name.
    if (tag >= 0 && tag <= 8) return QStringLiteral("dtmf-%1").arg(tag + 1);
    if (tag == 9) return QStringLiteral("dtmf-star");
    if (tag == 10) return QStringLiteral("dtmf-0");
    if (tag == 11) return QStringLiteral("dtmf-pound");
    return {};
}

QString KeyboardView::text() const {
    return text_;
}

void KeyboardView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        deletePhoneNumber();
        // A Backspace key deletes one character and ends the hold at once, so it never triggers
        // the one-second clear.
        buttonTouchUpOutside();
        return;
    }
    const QString typed = event->text();
    // Only a single typed character can match a key; empty or longer text, and characters of no
    // key, go to the base handler.
    for (int tag = 0; tag < 12 && typed.size() == 1; ++tag) {
        if (characterFor(tag) == typed) {
            keyDown(tag);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void KeyboardView::setNewTitle(const QString& text) {
    text_ = text;
    // The newest digits stay in sight: a number wider than the display
    // loses its beginning.
    display_->ensurePolished();               // the style sheet's font, before measuring
    const int room = display_->width() - 56;  // less the display's padding
    display_->setText(display_->fontMetrics().elidedText(text, Qt::ElideLeft, room));
    // The delegate gets the whole number, not the elided display text.
    if (delegate_) delegate_->keyboardValueChanged(text);
}

void KeyboardView::keyDown(int tag) {
    const QString character = characterFor(tag);
    if (character.isEmpty()) return;
    preString_ = soundNameFor(tag);
    const QString next = text() + character;
    // The 26th character is refused silently: no change, no delegate call, no sound.
    if (next.size() > kMaxLength) return;
    setNewTitle(next);
    if (delegate_) {
        delegate_->hideImage();
        delegate_->hideTabbarAndAddCallButton();
    }
    // Our key sounds are WAV files of our own.
    suString_ = QStringLiteral("wav");
    // The sound plays only when the stored switch value is exactly "YES".
    if (platform::UserDefaults::standard().string(keys::SwithState) == QStringLiteral("YES")) playDialSound();
}

void KeyboardView::playDialSound() {
    // One sound per key, made at its first press and kept with the pad, so
    // a quick run of presses does not load the same file again and again.
    const QString file = preString_ + QLatin1Char('.') + suString_;
    // The hash's operator[] inserts a null entry on first use, so assigning through this reference
    // stores the new sound; the pad is its parent and owns it.
    MsgPlaySound*& sound = sounds_[file];
    if (!sound) sound = new MsgPlaySound(preString_, suString_, this);
    sound->play();
}

void KeyboardView::deletePhoneNumber() {
    const QString current = text();
    if (!current.isEmpty()) {
        // Drops the last character; an empty number is left as it is, but the hold timer still
        // starts.
        const QString shorter = current.left(current.size() - 1);
        setNewTitle(shorter);
        if (shorter.isEmpty() && delegate_) {
            delegate_->showImage();
            delegate_->showTabbarAndhideCallButton();
        }
    }
    // Each press gets a new generation; a release or a newer press bumps the counter, so only a
    // press still held after kLongPressMs clears the number.
    const int generation = ++longPressGeneration_;
    platform::ui::DelayScheduler::current().after(kLongPressMs, this, [this, generation] {
        if (generation == longPressGeneration_) lazyButtontouchDown();
    });
}

void KeyboardView::buttonTouchUpOutside() {
    ++longPressGeneration_;
}

void KeyboardView::lazyButtontouchDown() {
    // Clearing through setNewTitle also reports the empty text to the delegate.
    setNewTitle(QString(""));
    if (delegate_) {
        delegate_->showImage();
        delegate_->showTabbarAndhideCallButton();
    }
}

void KeyboardView::phoneNewClicked() {
    if (delegate_) delegate_->addNewPerson(text());
}

void KeyboardView::boda() {
    if (delegate_) delegate_->callWithNumber(text());
}

void KeyboardView::showPad() {
    blnShowKeyboard_ = true;
    // Pad fully above viewheight: with viewheight 480 its top is at 480 − 264 = 216.
    setGeometry(0, viewheight_ - kHeight, kWidth, kHeight);
}

void KeyboardView::hidePad() {
    blnShowKeyboard_ = false;
    // Only the top bar stays in sight: with viewheight 480 the top is at 480 − 52 = 428, and the
    // keys lie below the bottom.
    setGeometry(0, viewheight_ - kTopBarHeight, kWidth, kHeight);
}
