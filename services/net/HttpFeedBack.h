#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>

namespace services {

// Reads a JSON reply.
class HttpFeedBack {
public:
    // The object the text holds; nothing for text that is not JSON or JSON
    // that is not an object.
    static std::optional<QVariantMap> feedBackContent(const QString& text);
};

}  // namespace services
