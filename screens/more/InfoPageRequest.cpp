#include "screens/more/InfoPageRequest.h"

#include "services/net/ServerNotice.h"
#include "services/state/BusinessRequest.h"

using services::BusinessRequest;

services::SignedRequest InfoPageRequest::request(int type) {
    const QString mobile = BusinessRequest::mobile();
    const QString typeText = QString::number(type);
    auto form = services::SignedRequest::business(QStringLiteral("getmsg.php"));
    form.field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("softid"), BusinessRequest::softId())
        .field(QStringLiteral("type"), typeText)
        .signature({mobile, typeText, BusinessRequest::softId()})
        .multiAgent()
        .apn()
        .version();
    return form;
}

void InfoPageRequest::send(platform::HttpClient& http, int type, Answer onAnswer,
                           platform::HttpClient::Handler onFailure) {
    request(type).send(
        http, [type, onAnswer = std::move(onAnswer)](const platform::HttpResponse& r) { onAnswer(type, r); },
        std::move(onFailure));
}

bool InfoPageRequest::isPageType(int type) {
    return type == 2 || type == 4 || type == 5 || type == 7 || type == 8;
}

QString InfoPageRequest::pageText(const QString& reply) {
    const QStringList fields = BusinessRequest::splitReply(reply);
    if (BusinessRequest::isSuccess(fields) && fields.size() > 1) return cleaned(fields.at(1));
    return {};
}

QString InfoPageRequest::cleaned(const QString& text) {
    return ServerNotice::NSScanner(text);
}
