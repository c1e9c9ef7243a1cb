/*
 * Builds the POST requests and the shared field values that business forms use, and formats the
 * diagnostic lines logged around a request. addressFor joins the base address stored in GlobalVar
 * as requestIp with a script name; form sets the method, tag and fixed time-out, and each sender
 * adds its own fields afterwards. The field helpers read the settings, the bundle or GlobalVar at
 * each call and turn absent values into empty text. splitReply and hostOf are plain text splits,
 * used to parse replies and to name the host in the timing and failure lines.
 */
#include "services/state/BusinessRequest.h"

#include "platform/core/Bundle.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

#include "platform/core/UserDefaults.h"

namespace services {

QString BusinessRequest::baseAddressForHost(const QString& host) {
    return QStringLiteral("http://%1:8008/api/user2.0").arg(host);
}

QString BusinessRequest::addressFor(const QString& script) {
    // With no stored base address the result is just "/" plus the script name.
    return QStringLiteral("%1/%2").arg(GlobalVar::sharedInstance().requestIp().value_or(QString()), script);
}

platform::HttpRequest BusinessRequest::form(const QString& url, const QString& tag) {
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Post;
    request.url = url;
    request.tag = tag;
    request.timeoutMs = kTimeoutMs;
    return request;
}

platform::HttpRequest BusinessRequest::businessForm(const QString& script, const QString& tag) {
    return form(addressFor(script), tag);
}

QString BusinessRequest::mobile() {
    return GlobalVar::loginUserKey().value_or(QString());
}

QString BusinessRequest::account() {
    return platform::UserDefaults::standard().string(keys::LoginUserNumber).value_or(QString());
}

QString BusinessRequest::softId() {
    return platform::Bundle::soft(keys::soft::SoftId).value_or(QString());
}

QString BusinessRequest::version() {
    return platform::Bundle::soft(keys::soft::SoftVersion).value_or(QString());
}

QString BusinessRequest::platformName() {
    return QStringLiteral("iphone");
}

QString BusinessRequest::multiAgent() {
    return GlobalVar::getMultiAgentStr();
}

QString BusinessRequest::apn() {
    return GlobalVar::getNetWorkStates();
}

QStringList BusinessRequest::splitReply(const QString& reply) {
    // Empty fields are kept so that each field stays at a fixed position: "1||x" gives three
    // fields, with an empty second one.
    return reply.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

QString BusinessRequest::hostOf(const QString& url) {
    const QStringList parts = url.split(QLatin1Char('/'));
    if (parts.size() < 3) return {};
    return parts.at(2).split(QLatin1Char(':')).first();
}

QString BusinessRequest::timingLine(const QString& operation, const QString& url, quint64 elapsedMs) {
    // The field order is part of the line format that is read later. Building a line also queries
    // the signal strength, which logs at each call.
    const QStringList fields = {
        GlobalVar::getBundleIdentifierAndCurrentDate(),
        QString::number(GlobalVar::getCarrierNetWorkSignal()),
        hostOf(url),
        operation,
        softId(),
        GlobalVar::getNetWorkStates(),
        mobile(),
        QString::number(elapsedMs),
    };
    // Each line is opened with a newline and closed with a blank and a newline.
    return QStringLiteral("\n") + fields.join(QLatin1Char('|')) + QStringLiteral(" \n");
}

QString BusinessRequest::failureLine(const QString& url, bool twoBlanks) {
    // The result is the host, the timeout text, one or two blanks, and then the stamp from
    // getBundleIdentifierAndCurrentDate.
    return QStringLiteral("%1超时%2%3")
        .arg(hostOf(url), twoBlanks ? QStringLiteral("  ") : QStringLiteral(" "),
             GlobalVar::getBundleIdentifierAndCurrentDate());
}

}  // namespace services
