#pragma once
#include <QString>
#include <QStringList>

#include "platform/core/HttpClient.h"

namespace services {

// The one shape of the service's form requests: address, common field values,
// the "|" reply and the diagnostic timing lines.
class BusinessRequest {
public:
    static constexpr int kTimeoutMs = 30000;

    // "http://HOST:8008/api/user2.0", the value start-up stores as requestIp.
    static QString baseAddressForHost(const QString& host);
    // "%@/%@" of the stored base address and the script.
    static QString addressFor(const QString& script);
    // A form POST to url with the 30-second time-out; fields are added by the sender.
    static platform::HttpRequest form(const QString& url, const QString& tag = {});
    // form(addressFor(script)).
    static platform::HttpRequest businessForm(const QString& script, const QString& tag = {});

    // Common field values, read at each use; absent values are sent empty.
    static QString mobile();        // "LOGIN_USER_KEY"
    static QString account();       // "LOGIN_USER_NUMBER"
    static QString softId();        // bundle "soft-id"
    static QString version();       // bundle "soft-version"
    static QString platformName();  // "iphone"
    static QString multiAgent();    // "1" when unset
    static QString apn();           // network type

    // Fields of a reply split at "|"; empty fields are kept ("1|" has two).
    static QStringList splitReply(const QString& reply);
    static bool isSuccess(const QStringList& fields) {
        return !fields.isEmpty() && fields.first() == QLatin1String("1");
    }

    // Host of an absolute address: element 2 at "/", then element 0 at ":".
    static QString hostOf(const QString& url);
    // "\n" + identifier-date|signal|host|operation|soft-id|apn|number|ms + " \n"
    static QString timingLine(const QString& operation, const QString& url, quint64 elapsedMs);
    // "%@超时 %@" (two blanks for the call-back screen).
    static QString failureLine(const QString& url, bool twoBlanks = false);
    static QString emptyReplyLine() { return QStringLiteral("收到数据包为空，重新选线路"); }
};

}  // namespace services
