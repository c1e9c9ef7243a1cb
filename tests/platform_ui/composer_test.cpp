/*
 * Tests sending SMS. DesktopSmsSender builds a percent-encoded sms: link and learns whether it can
 * send by asking xdg-mime, off the main thread, for the sms scheme handler.
 * MessageComposeViewController reports one result per sheet to its delegate and hands the typed
 * message to the sender. ScopedSmsRecorder puts a recording sender in place so the hand-over can
 * be checked. The last test checks that a long title is elided inside the bar.
 */
#include "platform/ui/FittingLabel.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/SmsHandOff.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/GatedXdgMime.h"
#include "tests/support/ScreenLook.h"
#include "tests/support/WaitFor.h"

#include <memory>
#include <optional>

namespace {

using platform::ui::DesktopSmsSender;
using platform::ui::MessageComposeResult;
using platform::ui::MessageComposeViewController;
using platform::ui::SmsMessage;

// Keeps every result in order, so a second report shows up as a second entry.
struct ResultRecorder : platform::ui::MessageComposeViewControllerDelegate {
    QList<MessageComposeResult> results;
    void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController*,
                                                         MessageComposeResult result) override {
        results.append(result);
    }
};

// PATH with a stand-in "xdg-mime" that prints the given text, for the life of the object.
class FakeXdgMime {
public:
    // PATH gets the temporary folder in front for the object's lifetime, and the destructor puts
    // the old value back.
    explicit FakeXdgMime(const QByteArray& answer) : oldPath_(qgetenv("PATH")) {
        QFile script(dir_.filePath("xdg-mime"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The script exits with 3 for any other arguments, so only the exact sms query gets the
        // answer. printf turns a "\n" in the answer into a real newline.
        script.write("#!/bin/sh\n[ \"$*\" = \"query default x-scheme-handler/sms\" ] || exit 3\nprintf '" + answer +
                     "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
    }
    ~FakeXdgMime() { qputenv("PATH", oldPath_); }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

// Whether the sender can send, once it knows, within a bound.
std::optional<bool> whenKnown(platform::ui::SmsSender& sender) {
    QObject context;
    std::optional<bool> known;
    sender.whenCanSendTextKnown(&context, [&](bool canSend) { known = canSend; });
    waitFor([&] { return known.has_value(); });
    return known;
}

}  // namespace

TEST(SmsComposerTest, LinkCarriesRecipientsAndBodyPercentEncoded) {
    struct Case {
        SmsMessage message;
        const char* link;
    };
    // Recipients are joined with commas, so a comma inside one number becomes %2C. Space, &, = and
    // ? are encoded so recipient text cannot add a body parameter. An empty body drops "?body=",
    // and an empty recipient leaves "sms:?body=".
    const Case cases[] = {
        {{{"13900001111"}, "1234"}, "sms:13900001111?body=1234"},
        // The recovery code goes to a recipient the user types in the composer.
        {{{""}, "0427"}, "sms:?body=0427"},
        {{{"+8613900001111", "139 0000&body=x"}, "我正在用 A&B?c=d\n"},
         "sms:+8613900001111,139%200000%26body%3Dx?body=%E6%88%91%E6%AD%A3%E5%9C%A8%E7%94%A8%20A%26B%3Fc%3Dd%0A"},
        {{{"1,2"}, ""}, "sms:1%2C2"},
    };
    for (const Case& c : cases) {
        const QUrl url = DesktopSmsSender::link(c.message);
        EXPECT_TRUE(url.isValid()) << c.link;
        EXPECT_EQ(url.toEncoded(), QByteArray(c.link));
        EXPECT_EQ(url.scheme(), QStringLiteral("sms"));
    }
}

TEST(SmsComposerTest, DesktopCanSendOnlyWhenAnSmsHandlerIsRegistered) {
    {
        // The doubled backslash reaches the script as "\n", so the fake prints a handler name
        // followed by a newline.
        FakeXdgMime handler("org.example.PhoneLink.desktop\\n");
        DesktopSmsSender sender;
        EXPECT_EQ(whenKnown(sender), std::optional<bool>(true));
    }
    {
        FakeXdgMime none("");
        DesktopSmsSender sender;
        EXPECT_EQ(whenKnown(sender), std::optional<bool>(false));
    }
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // A PATH naming only an empty folder means no xdg-mime can be found, which must also read as
    // "cannot send".
    qputenv("PATH", empty.path().toLocal8Bit());  // no xdg-utils at all
    {
        DesktopSmsSender sender;
        EXPECT_EQ(whenKnown(sender), std::optional<bool>(false));
    }
    qputenv("PATH", oldPath);
}

TEST(SmsComposerTest, TheDesktopIsAskedOnceOffTheMainThreadAndNobodyWaitsForIt) {
    // The test relies on this fake xdg-mime recording each query and holding back its answer until
    // open() is called.
    GatedXdgMime xdgMime({"sms"});
    // Made at start: the question goes out at once and the interface goes on
    // while the desktop has not answered; until then nothing can be sent.
    DesktopSmsSender sender;
    ASSERT_TRUE(waitFor([&] { return xdgMime.questions().size() == 1; })) << "the question was not asked";
    QObject context;
    QList<bool> told;
    sender.whenCanSendTextKnown(&context, [&](bool canSend) { told.append(canSend); });
    // The answer is pending, so sending is off and no callback has run yet.
    EXPECT_FALSE(sender.canSendText());
    EXPECT_TRUE(told.isEmpty());
    // A screen that goes before the answer hears nothing.
    auto gone = std::make_unique<QObject>();
    bool goneTold = false;
    sender.whenCanSendTextKnown(gone.get(), [&](bool) { goneTold = true; });
    // The context is destroyed before the answer arrives, so its callback must never run.
    gone.reset();
    xdgMime.open();
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); })) << "the answer was not told";
    EXPECT_EQ(told, QList<bool>{true});
    EXPECT_TRUE(sender.canSendText());
    // The answer is now cached, so a new callback is called at once without another query.
    EXPECT_EQ(whenKnown(sender), std::optional<bool>(true));  // known now: told at once
    EXPECT_FALSE(goneTold);
    // The whole test, including the later whenKnown call, caused only one query.
    EXPECT_EQ(xdgMime.questions(), QStringList{"query default x-scheme-handler/sms"});
}

TEST(SmsComposerTest, ResultReachesTheDelegateOnceAndSentOnlyWhenAccepted) {
    struct Case {
        bool send;
        bool accepts;
        MessageComposeResult result;
        int handedOver;
    };
    // Cancel reports Cancelled and hands nothing over. Send reports Sent if the sender accepts and
    // Failed if it refuses, and the message is handed over in both cases.
    const Case cases[] = {
        {false, true, MessageComposeResult::Cancelled, 0},
        {true, true, MessageComposeResult::Sent, 1},
        {true, false, MessageComposeResult::Failed, 1},
    };
    for (const Case& c : cases) {
        platform::ui::ScopedSmsRecorder recorder;
        recorder.sender().setAccepts(c.accepts);
        ResultRecorder delegate;
        MessageComposeViewController composer;
        composer.setRecipients({"13900001111"});
        composer.setBody("hello");
        composer.setMessageComposeDelegate(&delegate);
        // The view is built first so that findChild below can find the buttons.
        composer.view();
        auto* button = composer.view()->findChild<QPushButton*>(c.send ? "sendButton" : "cancelButton");
        button->click();
        // The second click must neither report again nor hand over again.
        button->click();  // a second tap while the sheet goes
        EXPECT_EQ(delegate.results, QList<MessageComposeResult>{c.result});
        EXPECT_EQ(recorder.sender().messages().size(), c.handedOver);
        if (c.handedOver) {
            EXPECT_EQ(recorder.sender().messages().front(), (SmsMessage{{"13900001111"}, "hello"}));
        }
    }
}

TEST(SmsComposerTest, WhatTheUserTypesIsWhatIsSent) {
    platform::ui::ScopedSmsRecorder recorder;
    MessageComposeViewController composer;
    composer.setRecipients({""});
    composer.setBody("0427");
    composer.setTitle("推荐好友");
    composer.view();
    EXPECT_EQ(composer.titleLabel()->text(), QStringLiteral("推荐好友"));
    // The typed text "13900001111, 13900002222" is split at the comma and trimmed into two
    // recipients. The preset empty recipient does not appear in what is sent.
    QTest::keyClicks(composer.recipientsField(), "13900001111, 13900002222");
    // The cursor moves to the end so "!" is appended, which makes the body "0427!".
    composer.bodyView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(composer.bodyView(), "!");
    composer.send();
    EXPECT_EQ(recorder.sender().messages(), (QList<SmsMessage>{{{"13900001111", "13900002222"}, "0427!"}}));
    QList<bool> told;
    QObject context;
    auto ask = [&] {
        // The static query goes to the recorder's sender, so setCapable(false) changes the second
        // answer from true to false.
        platform::ui::MessageComposeViewController::whenCanSendTextKnown(&context,
                                                                         [&](bool canSend) { told.append(canSend); });
    };
    ask();
    recorder.sender().setCapable(false);
    ask();
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

// The composer's own bar keeps a long title off 取消 and 发送.
TEST(SmsComposerTest, ALongTitleEndsBeforeTheBarsButtons) {
    MessageComposeViewController composer;
    const QString title = QStringLiteral("推荐好友一起来打电话省钱又方便");
    composer.setTitle(title);
    composer.view()->resize(320, 480);
    composer.view()->show();
    composer.view()->layout()->activate();
    const test_support::ScreenLook look(composer.view());
    // The requested width must hold even with a title wider than the screen.
    EXPECT_EQ(composer.view()->width(), 320);  // the title did not widen the screen
    EXPECT_TRUE(look.textShownIn(title, QRect(0, 0, 320, 44)));
    EXPECT_TRUE(look.noOverlap({QStringLiteral("取消"), title, QStringLiteral("发送")}));
    const auto* label = qobject_cast<platform::ui::FittingLabel*>(composer.titleLabel());
    ASSERT_NE(label, nullptr);
    // A trailing U+2026 ellipsis shows the label shortened the title to fit between the buttons.
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
}
