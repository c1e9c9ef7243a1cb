#include "services/net/HttpFeedBack.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace services {

std::optional<QVariantMap> HttpFeedBack::feedBackContent(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object().toVariantMap();
}

}  // namespace services
