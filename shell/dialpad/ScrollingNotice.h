#pragma once
#include "services/net/HttpForAgent.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

namespace platform {
class UserDefaults;
}
namespace platform::ui {
class DelayScheduler;
}
class QFontMetrics;
class QLabel;
class QWidget;

// The notice that runs through the dial pad's header: the texts of ad type
// "4" numbered and joined into one line that slides to the left, pass after
// pass, 0.5 seconds apart. The passes run on the delay scheduler it is
// given, so tests drive them with their clock. Its views are made once and
// reused.
class ScrollingNotice : public QObject, public services::requestForAgentDelegate {
    Q_OBJECT
public:
    static constexpr int kGapMs = 500;
    static constexpr int kFrameMs = 40;
    static constexpr double kCharactersPerSecond = 2.5;
    static constexpr int kMaxItems = 100;
    static constexpr int kTabPoints = 28;

    static constexpr int kWindowLeft = 32;
    static constexpr int kWindowWidth = 193;
    static constexpr int kClearance = 8;

    // The notice runs in the header view, between the texts of the labels
    // on its left and on its right. The settings tell whether to ask for it.
    ScrollingNotice(const platform::UserDefaults& settings, platform::ui::DelayScheduler& scheduler,
                    QWidget* headerView, QLabel* left = nullptr, QLabel* right = nullptr, QObject* parent = nullptr);
    ~ScrollingNotice() override;

    // Asks for the notice ("queryPri") when "showScrollOrNot" reads as 1.
    void requestForScrollText();

    // requestForAgentDelegate
    void requestQueryPriSuccess(const QString& reply) override;

    // The notice of a reply: items numbered "%d.%@" when there are more than
    // one, joined by five tabs; nothing when the reply is not a notice.
    static std::optional<QString> noticeText(const QString& reply);
    // One pass: the text's characters / 2.5 seconds.
    static int passDurationMs(const QString& text);
    // The text as the label shows it: each tab as 28 points of room.
    static QString shownText(const QString& text, const QFontMetrics& metrics);

    // Starts the passes of a text; an empty text starts nothing.
    void scrollFun(const QString& text);

    QString text() const { return text_; }
    QLabel* label() const { return label_; }
    services::HttpForAgent* agent() const { return httpAgent1_; }
    // The 193-point window the text slides through.
    QWidget* window() const { return window_; }
    int passes() const { return passes_; }
    bool isRunning() const { return running_; }
    // How far the text has slid in the pass that runs.
    int offset() const;

    // Fits the window between the labels' texts as they are now (hidden
    // when no room is left); to be called whenever either text changes.
    void placeWindow();

private:
    void startPass();
    void frame(unsigned generation, qint64 elapsedMs);

    const platform::UserDefaults& settings_;
    platform::ui::DelayScheduler& scheduler_;
    QWidget* headerView_;
    QLabel* left_;
    QLabel* right_;
    services::HttpForAgent* httpAgent1_;
    QWidget* window_ = nullptr;
    QLabel* label_ = nullptr;
    QString text_;
    QString shown_;
    QSize measured_;
    int durationMs_ = 0;
    int passes_ = 0;
    bool running_ = false;
    unsigned generation_ = 0;
};
