#include "shell/tabs/DirectDialReply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
int integerOf(const QJsonValue& value) {
    if (value.isDouble()) return value.toInt();
    if (value.isString()) return value.toString().trimmed().toInt();
    return 0;
}

QString textOf(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 15);
    return {};
}
}  // namespace

DirectDialReply DirectDialReply::parse(const QByteArray& body) {
    DirectDialReply reply;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return reply;
    const QJsonObject object = document.object();
    reply.parsed = true;
    reply.code = integerOf(object.value(QStringLiteral("code")));
    reply.msg = textOf(object.value(QStringLiteral("msg")));
    reply.sipphone = textOf(object.value(QStringLiteral("sipphone")));
    reply.sippwd = textOf(object.value(QStringLiteral("sippwd")));
    reply.ip = textOf(object.value(QStringLiteral("ip")));
    reply.port = integerOf(object.value(QStringLiteral("port")));
    return reply;
}
