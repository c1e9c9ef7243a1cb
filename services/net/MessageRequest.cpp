#include "services/net/MessageRequest.h"

#include "services/net/ServerNotice.h"
#include "services/state/BusinessRequest.h"
#include "services/state/ServiceContext.h"

namespace services {

namespace {

// mobile, softid, type, md5 (mobile, type, soft-id), multiAgent, apn, version.
SignedRequest filled(SignedRequest form, const QString& mobile, const QString& softId, int type) {
    const QString typeText = QString::number(type);
    const std::pair<const char*, QString> fields[] = {{"mobile", mobile}, {"softid", softId}, {"type", typeText}};
    for (const auto& [name, value] : fields) form.field(QString::fromLatin1(name), value);
    form.signature({mobile, typeText, softId}).multiAgent().apn().version();
    return form;
}

}  // namespace

SignedRequest MessageRequest::request(const ServiceContext& context, int type) {
    return filled(SignedRequest::business(context, QStringLiteral("getmsg.php")), context.mobile(), context.softId(),
                  type);
}

QString MessageRequest::textOf(const QString& reply) {
    const QStringList fields = BusinessRequest::splitReply(reply);
    if (!BusinessRequest::isSuccess(fields) || fields.size() < 2) return {};
    return ServerNotice::NSScanner(fields.at(1));
}

}  // namespace services
