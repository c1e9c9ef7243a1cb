/*
 * Asks the server for the notice type. When the answer carries text and the local hour is a notice
 * hour, the text is shown in an alert; a failed exchange shows a toast over the screen instead.
 */
#include "shell/tabs/NoticeFeed.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Toast.h"
#include "services/net/MessageRequest.h"
#include "services/net/ServerNotice.h"
#include "services/state/ServiceContext.h"

#include <QPointer>
#include <QWidget>

NoticeFeed::NoticeFeed(platform::HttpClient& http, const services::ServiceContext& context)
    : http_(http), context_(context) {}

void NoticeFeed::fetch(QWidget* screen) {
    context_.log(QStringLiteral("======获取系统公告信息====="));
    // The QPointer turns null if the screen is deleted before a failure arrives, so the toast then
    // gets a null parent rather than a deleted one.
    QPointer<QWidget> over(screen);
    services::MessageRequest::request(context_, kNoticeType)
        .send(
            http_,
            [this](const platform::HttpResponse& answer) {
                const QString notice = noticeOf(answer);
                if (notice.isEmpty()) return;
                (new platform::ui::AlertView(QStringLiteral("提醒"), notice, QStringLiteral("确定"), {}))->show();
            },
            [over](const platform::HttpResponse&) {
                platform::ui::Toast::show(QStringLiteral("网络不通或者连接超时"), over.data());
            });
}

QString NoticeFeed::noticeOf(const platform::HttpResponse& answer) const {
    const QString reply = answer.text();
    if (reply.isEmpty()) return {};
    // The reply is logged before the hour check, so a notice that arrives outside its hours still
    // appears in the log.
    context_.log(QStringLiteral("查询信息结果====:%1").arg(reply));
    if (!ServerNotice::isNoticeHour(context_.now().time().hour())) return {};
    return services::MessageRequest::textOf(reply);
}
