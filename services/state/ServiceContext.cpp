#include "services/state/ServiceContext.h"

#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"

namespace services {

ServiceContext::ServiceContext(Sources sources) : sources_(std::move(sources)) {}

std::optional<QString> ServiceContext::lookUp(const Lookup& lookup, const QString& key) {
    return lookup ? lookup(key) : std::nullopt;
}

std::optional<QString> ServiceContext::soft(const QString& key) const {
    return lookUp(sources_.soft, key);
}

std::optional<QString> ServiceContext::deploy(const QString& key) const {
    return lookUp(sources_.deploy, key);
}

QString ServiceContext::stored(const char* key) const {
    return settings().string(QString::fromLatin1(key)).value_or(QString());
}

QString ServiceContext::mobile() const {
    return stored(keys::LoginUserKey);
}

QString ServiceContext::account() const {
    return stored(keys::LoginUserNumber);
}

QString ServiceContext::softId() const {
    return soft(QString::fromLatin1(keys::soft::SoftId)).value_or(QString());
}

QString ServiceContext::version() const {
    return soft(QString::fromLatin1(keys::soft::SoftVersion)).value_or(QString());
}

QString ServiceContext::multiAgent() const {
    const QString value = stored(keys::MultiAgent);
    return value.isEmpty() ? QStringLiteral("1") : value;
}

QString ServiceContext::apn() const {
    return sources_.networkType ? sources_.networkType() : QString();
}

int ServiceContext::signalStrength() const {
    const std::optional<int> strength = sources_.signalStrength ? sources_.signalStrength() : std::nullopt;
    return strength.value_or(0);
}

QString ServiceContext::bundleVersion() const {
    return lookUp(sources_.info, QStringLiteral("CFBundleVersion")).value_or(QString());
}

QString ServiceContext::bundleIdentifier() const {
    return lookUp(sources_.info, QStringLiteral("CFBundleIdentifier")).value_or(QString());
}

std::optional<QString> ServiceContext::requestIp() const {
    return settings().string(QString::fromLatin1(keys::RequsetIp));
}

QString ServiceContext::businessAddress(const QString& script) const {
    return QStringLiteral("%1/%2").arg(requestIp().value_or(QString()), script);
}

QString ServiceContext::signingConstant(SigningConstant which) const {
    const char* key = keys::deploy::SignKey3;
    if (which == SigningConstant::CallTime)
        key = keys::deploy::SignKey7;
    else if (which == SigningConstant::DirectDial)
        key = keys::deploy::SignKey11;
    return deploy(QString::fromLatin1(key)).value_or(QString());
}

QString ServiceContext::sign(const QStringList& values, SigningConstant which) const {
    return RequestSigner::signWith(values, signingConstant(which));
}

qint64 ServiceContext::nowMs() const {
    return sources_.clockMs ? sources_.clockMs() : 0;
}

QDateTime ServiceContext::now() const {
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

void ServiceContext::log(const QString& line) const {
    if (sources_.log) sources_.log(line);
}

void ServiceContext::diagnose(const QString& line) const {
    if (sources_.diagnostics) sources_.diagnostics(line);
}

QString ServiceContext::identifierAndDate() const {
    return QStringLiteral("%1  %2").arg(now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), bundleIdentifier());
}

QString ServiceContext::timingLine(const QString& operation, const QString& url, quint64 elapsedMs) const {
    const QStringList fields = {
        identifierAndDate(),
        QString::number(signalStrength()),
        BusinessRequest::hostOf(url),
        operation,
        softId(),
        apn(),
        mobile(),
        QString::number(elapsedMs),
    };
    return QStringLiteral("\n") + fields.join(QLatin1Char('|')) + QStringLiteral(" \n");
}

QString ServiceContext::failureLine(const QString& url, bool twoBlanks) const {
    return QStringLiteral("%1超时%2%3")
        .arg(BusinessRequest::hostOf(url), twoBlanks ? QStringLiteral("  ") : QStringLiteral(" "), identifierAndDate());
}

}  // namespace services
