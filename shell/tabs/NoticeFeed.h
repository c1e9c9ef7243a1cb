#pragma once
#include "platform/core/HttpClient.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

// The server notice: the information script's type 6, shown in a "提醒"
// alert when its answer carries a text and the local hour is a notice hour
// (7, 8, 13, 21, 22); a failure is told in a toast.
class NoticeFeed {
public:
    static constexpr int kNoticeType = 6;

    NoticeFeed(platform::HttpClient& http, std::function<QDateTime()> clock);

    // Sends the request; the alert or the toast goes over the screen.
    void fetch(QWidget* screen);
    // The notice to show now; empty when the answer carries none or the
    // hour is not one for notices.
    QString noticeOf(const platform::HttpResponse& answer) const;

private:
    platform::HttpClient& http_;
    std::function<QDateTime()> clock_;
};
