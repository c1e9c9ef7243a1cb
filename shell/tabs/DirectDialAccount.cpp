#include "shell/tabs/DirectDialAccount.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"
#include "shell/engineport/CallEngine.h"
#include "shell/tabs/DirectDialReply.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>

namespace {
// The first complete account of the process starts the engine; later ones
// only when the observer asks for a restart.
std::atomic<bool> g_engineStarted{false};

void storeDirectDial(bool offered) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(keys::DirectDial, offered ? QStringLiteral("1") : QStringLiteral("0"));
    defaults.synchronize();
}

void configureEngine(const DirectDialReply& reply) {
    const CallEngine engine = CallEngine::current();
    const QByteArray host = reply.ip.toUtf8();
    const QByteArray user = reply.sipphone.toUtf8();
    const QByteArray password = reply.sippwd.toUtf8();
    // The account's identity is built on the server stored before it.
    engine.setSipServer(host.constData(), reply.port);
    engine.setSipAccount(user.constData(), password.constData());
    engine.setNewObserver();
    qInfo().noquote() << "direct-dial account" << reply.sipphone << "on" << reply.ip << reply.port;
    if (!g_engineStarted.exchange(true)) {
        engine.startPjsua();
    }
    if (services::GlobalVar::sharedInstance().isPjsuaRestart()) engine.startPjsua();
}
}  // namespace

platform::HttpRequest DirectDialAccount::request() {
    const QString phone = services::GlobalVar::loginUserKey().value_or(QString());
    const QString agentId = platform::Bundle::soft(QString::fromLatin1(keys::soft::SoftId)).value_or(QString());
    QJsonObject body;
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("agentid"), agentId);
    body.insert(QStringLiteral("md5"),
                services::RequestSigner::sign({phone, agentId}, services::SigningConstant::DirectDial));
    platform::HttpRequest request;
    const QString host = platform::Bundle::deploy(QString::fromLatin1(keys::deploy::SipapiHost)).value_or(QString());
    request.url = QStringLiteral("http://%1:%2/sipapi/sipapi.php").arg(host).arg(kSipApiPort);
    request.rawBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMs = kRequestTimeoutMs;
    return request;
}

void DirectDialAccount::send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
                             platform::HttpClient::Handler onFailure) {
    http.send(request(), std::move(onAnswer), std::move(onFailure));
}

std::optional<QString> DirectDialAccount::take(const platform::HttpResponse& answer) {
    const DirectDialReply reply = DirectDialReply::parse(answer.body);
    if (!reply.parsed || reply.code != 0) {
        services::GlobalVar::writeToTheSystemLog(
            QStringLiteral("=获取直拨信息回调===%1").arg(reply.parsed ? reply.msg : QStringLiteral("not JSON")));
        storeDirectDial(false);
        return std::nullopt;
    }
    if (reply.hasCompleteAccount()) configureEngine(reply);
    // Direct calls are offered only with an account to place them from.
    storeDirectDial(reply.hasCompleteAccount());
    return reply.sipphone;
}

void DirectDialAccount::takeFailure(const platform::HttpResponse& /*response*/) {
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("=====获取直拨信息超时===="));
    storeDirectDial(false);
}

void DirectDialAccount::resetEngineStartForTesting() {
    g_engineStarted = false;
}
