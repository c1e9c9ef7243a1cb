#include "screens/recharge/CardRechargeReply.h"

#include "services/state/BusinessRequest.h"

#include <QStringList>

CardRechargeReply CardRechargeReply::read(const QString& reply) {
    CardRechargeReply read;
    if (reply.isEmpty()) return read;
    const QStringList fields = services::BusinessRequest::splitReply(reply);
    if (services::BusinessRequest::isSuccess(fields)) {
        read.toast = QStringLiteral("充值成功");
        if (fields.size() > kCertField) read.certNumber = fields.at(kCertField);
    } else if (fields.size() > 1) {
        read.toast = fields.at(1);
    }
    return read;
}
