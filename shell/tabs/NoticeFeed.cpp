#include "shell/tabs/NoticeFeed.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Toast.h"
#include "services/net/MessageRequest.h"
#include "services/net/ServerNotice.h"
#include "services/state/GlobalVar.h"

#include <QPointer>
#include <QWidget>

NoticeFeed::NoticeFeed(platform::HttpClient& http, std::function<QDateTime()> clock)
    : http_(http), clock_(std::move(clock)) {}

void NoticeFeed::fetch(QWidget* screen) {
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("======获取系统公告信息====="));
    QPointer<QWidget> over(screen);
    services::MessageRequest::request(kNoticeType)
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
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("查询信息结果====:%1").arg(reply));
    if (!ServerNotice::isNoticeHour(clock_().time().hour())) return {};
    return services::MessageRequest::textOf(reply);
}
