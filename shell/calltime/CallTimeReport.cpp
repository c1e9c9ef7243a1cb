#include "shell/calltime/CallTimeReport.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/Clock.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"
#include "services/state/SignedRequest.h"

#include <QDebug>

using services::GlobalVar;

CallTimeReport::CallTimeReport(QObject* parent) : QObject(parent), http_(new platform::HttpClient(this)) {}

void CallTimeReport::clearStaleKey() {
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.contains(keys::QbKey)) return;
    defaults.remove(keys::QbKey);
    defaults.synchronize();
}

QString CallTimeReport::callBackKey() {
    const QString key = platform::UserDefaults::standard().string(keys::QbKey).value_or(QString());
    return key.contains(QLatin1String("QB")) ? key : QString();
}

qint64 CallTimeReport::nowSeconds() {
    // Whole seconds: the fraction is dropped before any difference is taken.
    return services::Clock::nowMs() / 1000;
}

void CallTimeReport::applicationWillResignActive() {
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("applicationWillResignActive"));
    if (callBackKey().isEmpty()) return;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(keys::StarTime, QString::number(nowSeconds()));
    // The start belongs to this call-back: a later one whose key arrives
    // while the application is away must not measure from it.
    defaults.setString(keys::StarTimeKey, callBackKey());
    defaults.synchronize();
}

void CallTimeReport::applicationDidBecomeActive() {
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("=====结束时间====="));
    const QString key = callBackKey();
    if (key.isEmpty()) return;
    auto& defaults = platform::UserDefaults::standard();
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

QString CallTimeReport::reportAddress() {
    const QString host = platform::Bundle::deploy(QString::fromLatin1(keys::deploy::CalltimeHost)).value_or(QString());
    return QStringLiteral("http://%1:8008/callback.php").arg(host);
}

void CallTimeReport::submitCallingTime(const QString& key, const QString& seconds) {
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("提交通话记录====%1  time= %2").arg(key, seconds));
    services::SignedRequest::to(reportAddress())
        .field(QStringLiteral("second"), seconds)
        .field(QStringLiteral("key"), key)
        .field(QStringLiteral("type"), QStringLiteral("iphone"))
        .signature({key, seconds}, services::SigningConstant::CallTime)
        .version()
        .field(QStringLiteral("softid"), services::BusinessRequest::softId())
        .send(
            *http_, [this](const platform::HttpResponse& r) { submitCallingTimeSuccess(r); },
            [this](const platform::HttpResponse& r) { submitCallingTimeFail(r); });
}

void CallTimeReport::submitCallingTimeSuccess(const platform::HttpResponse& response) {
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("提交通话记录 返回 ：%1").arg(response.text()));
    emit reportAnswered(true);
}

void CallTimeReport::submitCallingTimeFail(const platform::HttpResponse& response) {
    GlobalVar::writeTheInfoToTheLocal(QStringLiteral("提交通话记录 fail ：%1").arg(response.text()));
    emit reportAnswered(false);
}
