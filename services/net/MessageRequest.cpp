#include "services/net/MessageRequest.h"

#include "services/net/ServerNotice.h"
#include "services/state/BusinessRequest.h"
#include "services/state/ServiceContext.h"

namespace services {

SignedRequest MessageRequest::request(const ServiceContext& context, int type) {
    const QString mobile = context.mobile();
    const QString softId = context.softId();
    const QString typeText = QString::number(type);
    auto form = SignedRequest::business(context, QStringLiteral("getmsg.php"));
    const std::pair<const char*, QString> fields[] = {{"mobile", mobile}, {"softid", softId}, {"type", typeText}};
    for (const auto& [name, value] : fields) form.field(QString::fromLatin1(name), value);
    form.signature({mobile, typeText, softId}).multiAgent().apn().version();
    return form;
}

SignedRequest MessageRequest::request(int type) {
    const QString mobile = BusinessRequest::mobile();
    const QString softId = BusinessRequest::softId();
    const QString typeText = QString::number(type);
    auto form = SignedRequest::business(QStringLiteral("getmsg.php"));
    const std::pair<const char*, QString> fields[] = {{"mobile", mobile}, {"softid", softId}, {"type", typeText}};
    for (const auto& [name, value] : fields) form.field(QString::fromLatin1(name), value);
    form.signature({mobile, typeText, softId}).multiAgent().apn().version();
    return form;
}

QString MessageRequest::textOf(const QString& reply) {
    const QStringList fields = BusinessRequest::splitReply(reply);
    if (!BusinessRequest::isSuccess(fields) || fields.size() < 2) return {};
    return ServerNotice::NSScanner(fields.at(1));
}

}  // namespace services
