#pragma once
#include "platform/core/HttpClient.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;
namespace services {
class ServiceContext;
}

// The server notice: the information script's type 6, shown in a "提醒"
// alert when its answer carries a text and the local hour is a notice hour
// (7, 8, 13, 21, 22); a failure is told in a toast.
class NoticeFeed {
public:
    static constexpr int kNoticeType = 6;

    // The context's clock tells the local hour.
    NoticeFeed(platform::HttpClient& http, const services::ServiceContext& context);

    // Sends the request; the alert or the toast goes over the screen.
    void fetch(QWidget* screen);
    // The notice to show now; empty when the answer carries none or the
    // hour is not one for notices.
    QString noticeOf(const platform::HttpResponse& answer) const;

private:
    platform::HttpClient& http_;
    const services::ServiceContext& context_;
};
