#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "tests/support/WaitFor.h"

using namespace platform::ui;

namespace {
QString shotsFolder() {
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    return folder;
}
}  // namespace

TEST(AlertViewTest, ButtonIndicesFollowThePlatformNumbering) {
    struct Case {
        QString cancel;
        QStringList others;
        QStringList expectedTitles;
        int cancelIndex;
    };
    const Case cases[] = {
        {"取消", {"直拨", "回拨"}, {"取消", "直拨", "回拨"}, 0},
        {"确  定", {}, {"确  定"}, 0},
        {"", {"确定"}, {"确定"}, -1},
        {"", {"一", "二"}, {"一", "二"}, -1},
    };
    Window window;
    window.makeKeyAndVisible();
    for (const Case& c : cases) {
        for (int tap = 0; tap < c.expectedTitles.size(); ++tap) {
            int answered = -2;
            auto* alert = new AlertView("温馨提示", "m", c.cancel, c.others, [&](int i) { answered = i; });
            alert->show();
            EXPECT_EQ(alert->buttonTitles(), c.expectedTitles);
            EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
            EXPECT_EQ(alert->parentWidget(), &window);
            ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
            // Tap the real button widget so the wiring is what is tested.
            const auto buttons = alert->findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), c.expectedTitles.size());
            buttons[tap]->click();
            EXPECT_EQ(answered, tap) << c.expectedTitles.join(",").toStdString();
            EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        }
    }
}

TEST(AlertViewTest, RemindUsesTheApplicationsTitleAndButtonAndAnswersOnce) {
    Window window;
    window.makeKeyAndVisible();
    int calls = 0;
    AlertView* alert = AlertView::remind("请先绑定账户在操作.", [&](int) { ++calls; });
    EXPECT_EQ(alert->title(), "提醒");
    EXPECT_EQ(alert->message(), "请先绑定账户在操作.");
    EXPECT_EQ(alert->buttonTitles(), QStringList{"确  定"});
    alert->clickButtonAtIndex(0);
    alert->clickButtonAtIndex(0);  // a second tap on a closing alert does nothing
    EXPECT_EQ(calls, 1);
}

TEST(ActionSheetTest, DestructiveFirstOthersThenCancelLast) {
    struct Case {
        QString cancel, destructive;
        QStringList others;
        QStringList expected;
        int cancelIndex, destructiveIndex;
    };
    const Case cases[] = {
        {"取消", "退出", {"A", "B"}, {"退出", "A", "B", "取消"}, 3, 0},
        {"取消", "", {"直拨", "回拨"}, {"直拨", "回拨", "取消"}, 2, -1},
        {"", "删除", {}, {"删除"}, -1, 0},
    };
    Window window;
    window.makeKeyAndVisible();
    for (const Case& c : cases) {
        int answered = -2;
        auto* sheet = new ActionSheet("", c.cancel, c.destructive, c.others, [&](int i) { answered = i; });
        sheet->show();
        EXPECT_EQ(sheet->buttonTitles(), c.expected);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        const int last = static_cast<int>(c.expected.size()) - 1;
        sheet->findChildren<QPushButton*>()[last]->click();
        EXPECT_EQ(answered, last);
        EXPECT_TRUE(ActionSheet::visibleSheets().isEmpty());
    }
}

TEST(ToastTest, IsRecordedShownAndGoesAwayWhenItsTimeIsUp) {
    ScopedManualScheduler clock;
    Window window;
    window.makeKeyAndVisible();
    Toast::clearShownTexts();
    QPointer<Toast> toast = Toast::show("网络不通或者连接超时", nullptr, 2000);
    EXPECT_EQ(Toast::shownTexts(), QStringList{"网络不通或者连接超时"});
    EXPECT_EQ(toast->parentWidget(), &window);
    EXPECT_TRUE(toast->isVisible());
    clock->advance(1999);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toast);
    clock->advance(1);
    EXPECT_TRUE(waitFor([&] { return toast.isNull(); }));
}

TEST(ToastTest, ANewToastTakesThePlaceOfTheOneShown) {
    ScopedManualScheduler clock;
    Window window;
    window.resize(320, 480);
    window.makeKeyAndVisible();
    QPointer<Toast> first = Toast::show("你输入的本地区号不正确!");
    clock->advance(500);
    QPointer<Toast> second = Toast::show("设置成功!");
    EXPECT_EQ(Toast::current(), second.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    int shown = 0;
    for (auto* toast : window.findChildren<Toast*>()) shown += toast->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window.grab().save(QDir(shotsFolder()).filePath("toast-replaced.png")));
    // The new one has its own full time.
    clock->advance(1999);
    EXPECT_TRUE(second && second->isVisible());
    clock->advance(1);
    EXPECT_TRUE(waitFor([&] { return second.isNull() && first.isNull(); }));
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST(ToastTest, WrappedTextsEndWithAFullLine) {
    ScopedManualScheduler clock;
    Window window;
    window.resize(320, 480);
    window.makeKeyAndVisible();
    const QString texts[] = {
        QStringLiteral("你输入的本地区号不正确!"),
        QStringLiteral("设置成功!"),
        QStringLiteral("确"),
        QStringLiteral("充值卡卡号或者密码错误,请核对后重新输入,如有疑问请拨打客服电话4008001234!"),
        QStringLiteral("tel:4008001234 没有程序可以打开这个号码。"),
        QStringLiteral("网络不通或者连接超时网络不通或者连接超时网络不通或者连接超时网络不通或"),
        QStringLiteral("Card number or password is wrong, please check them and try again."),
    };
    for (const QString& text : texts) {
        Toast* toast = Toast::show(text);
        auto* label = toast->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        // The lines the label draws, laid out as it lays them out.
        QTextLayout layout(text, label->font());
        QTextOption option(Qt::AlignCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        EXPECT_LE(toast->width(), window.width()) << text.toStdString();
        EXPECT_GE(toast->x(), 0) << text.toStdString();
        EXPECT_GE(label->height(), lines.size() * label->fontMetrics().lineSpacing()) << text.toStdString();
        if (text.size() > 1) {
            for (const QString& line : lines) {
                EXPECT_GT(line.size(), 1) << text.toStdString() << " | " << line.toStdString();
            }
            // The last line is not much shorter than the others.
            if (lines.size() > 1) {
                EXPECT_GE(label->fontMetrics().horizontalAdvance(lines.last()) * 2,
                          label->fontMetrics().horizontalAdvance(lines.first()))
                    << text.toStdString();
            }
        }
        if (text.size() <= 12) {
            EXPECT_EQ(lines.size(), 1) << text.toStdString();
        }
        if (text.startsWith(QStringLiteral("充值卡"))) {
            EXPECT_TRUE(window.grab().save(QDir(shotsFolder()).filePath("toast-wrapped.png")));
        }
    }
}

// A word wider than a line (an address) breaks inside itself: every line
// the toast draws fits its label and the label is as tall as its lines,
// so the whole text is on the screen.
TEST(ToastTest, ALongAddressBreaksInsideTheWordAndIsShownWhole) {
    ScopedManualScheduler clock;
    Window window;
    window.resize(320, 480);
    window.makeKeyAndVisible();
    const QString texts[] = {
        QStringLiteral("没有可以打开 http://127.0.0.1:8008/download/BrevinPhone-2.1.0-update-package.apk"
                       "?from=notice&channel=1&t=1465812000 的程序"),
        QStringLiteral("https://update.example.com/a/very/long/path/without/any/blank/that/could/break/it.apk"),
        QStringLiteral("13800138000138001380001380013800013800138000138001380001380013800"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        Toast* toast = Toast::show(text);
        auto* label = toast->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const int width = label->contentsRect().width();
        // The lines of the text at the label's width, breaking between words
        // where it can and inside a word where it must.
        QTextLayout layout(text, label->font());
        QTextOption option(Qt::AlignCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QString joined;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
            line.setLineWidth(width);
            const QString shown = text.mid(line.textStart(), line.textLength());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown.trimmed()), width) << shown.toStdString();
            joined += shown;
        }
        layout.endLayout();
        EXPECT_EQ(joined, text);
        EXPECT_GT(lines, 1);
        EXPECT_GE(label->height(), lines * label->fontMetrics().lineSpacing());
        EXPECT_TRUE(window.rect().contains(toast->geometry())) << toast->geometry().x() << "," << toast->width();
        if (text.startsWith(QStringLiteral("没有"))) {
            EXPECT_TRUE(window.grab().save(QDir(shotsFolder()).filePath("toast-long-address.png")));
        }
    }
}

TEST(ActionSheetTest, TheTitleStandsOnTheLightPanelWithTheChoices) {
    Window window;
    window.resize(320, 480);
    window.setObjectName("darkWindow");
    window.setStyleSheet("#darkWindow { background: #202020; }");
    window.makeKeyAndVisible();
    auto* sheet = new ActionSheet("温馨提示", "取消", "", {"直拨", "回拨"}, {});
    sheet->show();
    QCoreApplication::processEvents();
    auto* title = sheet->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    const QImage picture = window.grab().toImage();
    const QRect titleArea(title->mapTo(&window, QPoint(0, 0)), title->size());
    // Behind the title's text, at its left end, is the panel's light colour, not the dimmed screen.
    EXPECT_GT(picture.pixelColor(titleArea.left() + 2, titleArea.center().y()).lightness(), 200);
    // The title is above the choices, and the choices below it on the same panel.
    const auto buttons = sheet->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->parentWidget(), title->parentWidget());
    EXPECT_LT(titleArea.bottom(), buttons[0]->mapTo(&window, QPoint(0, 0)).y());
    delete sheet;
}
