#include "shell/tabs/NoticeFeed.h"

#include "services/net/ServerNotice.h"
#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"
#include "services/state/SignedRequest.h"

void NoticeFeed::send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
                      platform::HttpClient::Handler onFailure) {
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("======获取系统公告信息====="));
    using services::BusinessRequest;
    const QString mobile = BusinessRequest::mobile();
    const QString softId = BusinessRequest::softId();
    const QString type = QStringLiteral("6");
    services::SignedRequest::business(QStringLiteral("getmsg.php"))
        .field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("softid"), softId)
        .field(QStringLiteral("type"), type)
        .signature({mobile, type, softId})
        .multiAgent()
        .apn()
        .version()
        .send(http, std::move(onAnswer), std::move(onFailure));
}

QString NoticeFeed::noticeOf(const platform::HttpResponse& answer) {
    const QString reply = answer.text();
    if (reply.isEmpty()) return {};
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("查询信息结果====:%1").arg(reply));
    const QStringList fields = services::BusinessRequest::splitReply(reply);
    if (fields.value(0) != QLatin1String("1") || fields.size() < 2) return {};
    return ServerNotice::NSScanner(fields.at(1));
}
