/*
 * Checks KeyboardView on its own, mostly without the screen around it. A RecordingDelegate logs
 * every delegate call, so each test compares the order of calls as well as the display text.
 * TonePlayer events show which key tones were played under the SwithState setting. The test clock
 * drives the delete key's hold timing. The last test runs a separate program to check that the
 * process ends after tones play.
 */
#include "DialPlace.h"

#include "shell/dialpad/KeyboardDelegate.h"
#include "shell/dialpad/KeyboardView.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Each callback appends a tagged entry, so one list records both which delegate calls happened and
// in what order.
class RecordingDelegate : public KeyboardDelegate {
public:
    void keyboardValueChanged(const QString& text) override { log << "changed:" + text; }
    void callWithNumber(const QString& number) override { log << "call:" + number; }
    void addNewPerson(const QString& number) override { log << "add:" + number; }
    void hideImage() override { log << "hideImage"; }
    void hideTabbarAndAddCallButton() override { log << "hideTabbar"; }
    void showImage() override { log << "showImage"; }
    void showTabbarAndhideCallButton() override { log << "showTabbar"; }
    QStringList log;
};

// tag is the key's index on the pad, character is what it adds to the text, and sound is the
// tone's resource name without ".wav".
struct Key {
    int tag;
    const char* character;
    const char* sound;
};
// Tags 0 to 8 are "1" to "9", 9 is "*", 10 is "0" and 11 is "#".
const Key kKeys[] = {
    {0, "1", "dtmf-1"}, {1, "2", "dtmf-2"},    {2, "3", "dtmf-3"},  {3, "4", "dtmf-4"},
    {4, "5", "dtmf-5"}, {5, "6", "dtmf-6"},    {6, "7", "dtmf-7"},  {7, "8", "dtmf-8"},
    {8, "9", "dtmf-9"}, {9, "*", "dtmf-star"}, {10, "0", "dtmf-0"}, {11, "#", "dtmf-pound"},
};

// Every key is checked under "YES", "NO" and no setting at all. Only "YES" plays a tone.
TEST(KeyboardView, TwelveKeysAppendReportInOrderAndSoundOnlyWithSwithStateYes) {
    for (const char* swith : {"YES", "NO", static_cast<const char*>(nullptr)}) {
        for (const Key& key : kKeys) {
            SCOPED_TRACE(std::string(key.sound) + " swithState=" + (swith ? swith : "absent"));
            CallPlace place;
            auto& defaults = platform::UserDefaults::standard();
            // A null entry removes the key, so the absent case really reads nothing.
            swith ? defaults.setString(keys::SwithState, swith) : defaults.remove(keys::SwithState);
            KeyboardView pad;
            RecordingDelegate delegate;
            pad.setDelegate(&delegate);
            // A real touch on the key's button.
            QTest::mousePress(pad.keyButton(key.tag), Qt::LeftButton);
            QTest::mouseRelease(pad.keyButton(key.tag), Qt::LeftButton);
            EXPECT_EQ(pad.text(), key.character);
            // The first character reports the new text, then hides the image and the tab bar, in
            // that order.
            EXPECT_EQ(delegate.log,
                      (QStringList{QStringLiteral("changed:") + key.character, "hideImage", "hideTabbar"}));
            const QStringList sounds = TonePlayer::events();
            if (swith && QString(swith) == "YES")
                EXPECT_EQ(sounds, QStringList{QStringLiteral("play %1.wav").arg(key.sound)});
            else
                EXPECT_TRUE(sounds.isEmpty());
        }
    }
}

// kMaxLength presses fill the text to 25 characters, and the 26th press changes nothing at all.
TEST(KeyboardView, TwentySixthCharacterIsIgnoredSilently) {
    CallPlace place;
    platform::UserDefaults::standard().setString(keys::SwithState, "YES");
    KeyboardView pad;
    RecordingDelegate delegate;
    pad.setDelegate(&delegate);
    // i % 12 cycles through all twelve tags, so the full text mixes digits, "*" and "#".
    for (int i = 0; i < KeyboardView::kMaxLength; ++i) pad.keyDown(i % 12);
    const QString full = pad.text();
    ASSERT_EQ(full.size(), 25);
    // Cleared so only the effects of the extra press are checked.
    delegate.log.clear();
    TonePlayer::clearEvents();
    pad.keyDown(11);
    EXPECT_EQ(pad.text(), full);
    EXPECT_TRUE(delegate.log.isEmpty());
    EXPECT_TRUE(TonePlayer::events().isEmpty());
}

TEST(KeyboardView, AKeyboardTypesAndTheDisplayKeepsTheNewestDigitsInSight) {
    CallPlace place;
    KeyboardView pad;
    RecordingDelegate delegate;
    pad.setDelegate(&delegate);
    // Keys from a keyboard reach the pad as key events; "x" has no key on the pad and is dropped.
    QTest::keyClicks(&pad, "13800138000*#x");  // a letter is no key of the pad
    EXPECT_EQ(pad.text(), "13800138000*#");
    QTest::keyClick(&pad, Qt::Key_Backspace);
    EXPECT_EQ(pad.text(), "13800138000*");
    // A number wider than the display shows its end.
    const QString longNumber = "1234567890123456789012345";
    pad.setNewTitle(longNumber);
    EXPECT_EQ(pad.text(), longNumber);
    const QString shown = pad.bgPhonePadEdit()->text();
    // 25 characters are wider than the display, so the field shows the end of the number, and that
    // end fits its width.
    EXPECT_TRUE(shown.endsWith("2345")) << shown.toStdString();
    EXPECT_LE(pad.bgPhonePadEdit()->fontMetrics().horizontalAdvance(shown), pad.bgPhonePadEdit()->width());
}

// Holding delete for less than 1000 ms removes one character. Holding it for 1000 ms, or never
// releasing it, first removes one and then clears everything. Emptying the text also brings the
// image and the tab bar back.
TEST(KeyboardView, DeleteTapRemovesOneHoldForASecondClearsAll) {
    struct Case {
        const char* typed;
        int holdMs;  // time between press and release; -1: never released
        const char* left;
        QStringList log;
    } cases[] = {
        {"138", 100, "13", {"changed:13"}},
        {"1", 100, "", {"changed:", "showImage", "showTabbar"}},
        {"", 100, "", {}},  // nothing to delete: the delegate hears nothing
        {"138", 999, "13", {"changed:13"}},
        {"138", 1000, "", {"changed:13", "changed:", "showImage", "showTabbar"}},
        {"138", -1, "", {"changed:13", "changed:", "showImage", "showTabbar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " held " + std::to_string(c.holdMs));
        CallPlace place;
        KeyboardView pad;
        // Typed before the delegate is set, so the log holds only what the delete key caused.
        for (QChar ch : QString(c.typed)) pad.keyDown(ch == '0' ? 10 : ch.digitValue() - 1);
        RecordingDelegate delegate;
        pad.setDelegate(&delegate);
        QTest::mousePress(pad.deleteButton(), Qt::LeftButton);
        if (c.holdMs >= 0) {
            place.clock->advance(c.holdMs);
            QTest::mouseRelease(pad.deleteButton(), Qt::LeftButton);
        }
        // Runs out any timer the press started, so a pending clear would show up in the text and
        // log.
        place.clock->advance(5000);
        EXPECT_EQ(pad.text(), c.left);
        EXPECT_EQ(delegate.log, c.log);
    }
}

// With viewheight 431, a hidden pad is still 264 high but moved down to y 379, leaving its top 52
// in sight; a shown pad sits at y 167.
TEST(KeyboardView, HideLeavesOnlyTheTopBarAboveViewheight) {
    CallPlace place;
    QWidget host;
    host.resize(320, 431);
    auto* pad = new KeyboardView(&host);
    pad->setViewheight(431);
    pad->hidePad();
    EXPECT_FALSE(pad->blnShowKeyboard());
    EXPECT_EQ(pad->geometry(), QRect(0, 431 - 52, 320, 264));
    pad->showPad();
    EXPECT_TRUE(pad->blnShowKeyboard());
    EXPECT_EQ(pad->geometry(), QRect(0, 431 - 264, 320, 264));
}

// The instance points at the newest pad, and destroying any pad, even an older one, sets it to
// null.
TEST(KeyboardView, SharedInstanceIsTheLastPadAndGoesWithAnyPad) {
    CallPlace place;
    auto first = std::make_unique<KeyboardView>();
    EXPECT_EQ(KeyboardView::sharedInstance(), first.get());
    auto second = std::make_unique<KeyboardView>();
    EXPECT_EQ(KeyboardView::sharedInstance(), second.get());
    first.reset();
    EXPECT_EQ(KeyboardView::sharedInstance(), nullptr);
}

TEST(KeyboardView, KeyTonesAreInTheBundleAndPlayWithTheRealOutput) {
    CallPlace place;
    platform::UserDefaults::standard().setString(keys::SwithState, "YES");
    TonePlayer::setAudioOutputEnabled(true);  // silent without a sound card, must not fail
    KeyboardView pad;
    for (const Key& key : kKeys) {
        // Each key's tone must exist as a wav resource in the bundle.
        EXPECT_FALSE(platform::Paths::pathForResource(key.sound, "wav").isEmpty()) << key.sound;
        pad.keyDown(key.tag);
    }
    settle();
    // Tones may play after keyDown returns, so settle runs before they are counted.
    EXPECT_EQ(TonePlayer::events().filter("play").size(), 12);
    TonePlayer::setAudioOutputEnabled(false);
}

// Quitting right after key tones and the ring tone ends the process: the
// sounds leave nothing behind that its exit would wait on. Its own process,
// since the exit handlers of the libraries run only when a program ends.
TEST(KeyboardView, TheProgramEndsRightAfterItQuitsWithEveryTonePlaying) {
    // Merged channels put the child's stdout and stderr into one stream, so the checks below see
    // all of its output in one place.
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TONES_THEN_QUIT_PROGRAM), {"--bundle", QStringLiteral(PHONE_BUNDLE_DIR)});
    const bool ended =
        waitedFor("the tones program to end after its quit", [&] { return program.state() == QProcess::NotRunning; });
    const QByteArray output = program.readAll();
    // The output is read before the kill, so a hung child still leaves its text in the failure
    // message.
    if (!ended) program.kill();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    // The child prints this count itself once its tones have played.
    EXPECT_TRUE(output.contains("played 13 tones\n")) << output.toStdString();
    // Printed by the last exit handler.
    EXPECT_TRUE(output.contains("exited after ")) << output.toStdString();
}

}  // namespace
