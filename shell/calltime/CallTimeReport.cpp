#include "shell/calltime/CallTimeReport.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"
#include "services/state/SignedRequest.h"

#include <QDebug>

CallTimeReport::CallTimeReport(const services::ServiceContext& context, QObject* parent)
    : QObject(parent), context_(context), http_(new platform::HttpClient(this)) {}

void CallTimeReport::clearStaleKey(platform::UserDefaults& defaults) {
    if (!defaults.contains(keys::QbKey)) return;
    defaults.remove(keys::QbKey);
    defaults.synchronize();
}

QString CallTimeReport::callBackKey() const {
    const QString key = context_.settings().string(keys::QbKey).value_or(QString());
    return key.contains(QLatin1String("QB")) ? key : QString();
}

qint64 CallTimeReport::nowSeconds() const {
    // Whole seconds: the fraction is dropped before any difference is taken.
    return context_.nowMs() / 1000;
}

void CallTimeReport::applicationWillResignActive() {
    context_.diagnose(QStringLiteral("applicationWillResignActive"));
    if (callBackKey().isEmpty()) return;
    auto& defaults = context_.settings();
    defaults.setString(keys::StarTime, QString::number(nowSeconds()));
    // The start belongs to this call-back: a later one whose key arrives
    // while the application is away must not measure from it.
    defaults.setString(keys::StarTimeKey, callBackKey());
    defaults.synchronize();
}

void CallTimeReport::applicationDidBecomeActive() {
    context_.diagnose(QStringLiteral("=====结束时间====="));
    const QString key = callBackKey();
    if (key.isEmpty()) return;
    auto& defaults = context_.settings();
    const qint64 now = nowSeconds();
    defaults.setString(keys::EndTime, QString::number(now));
    defaults.synchronize();
    // Without a start of its own (none, one taken for an earlier call-back,
    // or one from a clock that went back) there is no duration to report:
    // the difference would be another call's time, the whole time since
    // 1970, or negative.
    bool known = false;
    const qint64 start = defaults.string(keys::StarTime).value_or(QString()).toLongLong(&known);
    if (defaults.string(keys::StarTimeKey) != key) known = false;
    if (!known || start > now) {
        qInfo() << "call time not reported: no start of measurement";
        return;
    }
    submitCallingTime(key, QString::number(now - start));
}

QString CallTimeReport::reportAddress() const {
    const QString host = context_.deploy(QString::fromLatin1(keys::deploy::CalltimeHost)).value_or(QString());
    return QStringLiteral("http://%1:8008/callback.php").arg(host);
}

void CallTimeReport::submitCallingTime(const QString& key, const QString& seconds) {
    context_.diagnose(QStringLiteral("提交通话记录====%1  time= %2").arg(key, seconds));
    services::SignedRequest::to(context_, reportAddress())
        .field(QStringLiteral("second"), seconds)
        .field(QStringLiteral("key"), key)
        .field(QStringLiteral("type"), QStringLiteral("iphone"))
        .signature({key, seconds}, services::SigningConstant::CallTime)
        .version()
        .field(QStringLiteral("softid"), context_.softId())
        .send(
            *http_, [this](const platform::HttpResponse& r) { submitCallingTimeSuccess(r); },
            [this](const platform::HttpResponse& r) { submitCallingTimeFail(r); });
}

void CallTimeReport::submitCallingTimeSuccess(const platform::HttpResponse& response) {
    context_.diagnose(QStringLiteral("提交通话记录 返回 ：%1").arg(response.text()));
    emit reportAnswered(true);
}

void CallTimeReport::submitCallingTimeFail(const platform::HttpResponse& response) {
    context_.diagnose(QStringLiteral("提交通话记录 fail ：%1").arg(response.text()));
    emit reportAnswered(false);
}
