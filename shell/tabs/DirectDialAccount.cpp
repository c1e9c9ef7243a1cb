#include "shell/tabs/DirectDialAccount.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"
#include "shell/engineport/CallEngine.h"
#include "shell/tabs/DirectDialReply.h"
#include "shell/tabs/FirstEngineStart.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

DirectDialAccount::DirectDialAccount(platform::HttpClient& http, const services::ServiceContext& context,
                                     CallEngine engine, FirstEngineStart& firstStart,
                                     std::function<bool()> restartRequested)
    : http_(http),
      context_(context),
      engine_(std::move(engine)),
      firstStart_(firstStart),
      restartRequested_(std::move(restartRequested)) {}

platform::HttpRequest DirectDialAccount::request() const {
    const QString phone = context_.mobile();
    const QString agentId = context_.softId();
    QJsonObject body;
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("agentid"), agentId);
    body.insert(QStringLiteral("md5"), context_.sign({phone, agentId}, services::SigningConstant::DirectDial));
    platform::HttpRequest request;
    const QString host = context_.deploy(QString::fromLatin1(keys::deploy::SipapiHost)).value_or(QString());
    request.url = QStringLiteral("http://%1:%2/sipapi/sipapi.php").arg(host).arg(kSipApiPort);
    request.rawBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMs = kRequestTimeoutMs;
    return request;
}

void DirectDialAccount::fetch(std::function<void(const QString& sipphone)> onAccount) {
    http_.send(
        request(),
        [this, onAccount = std::move(onAccount)](const platform::HttpResponse& answer) {
            const auto sipphone = take(answer);
            if (sipphone && onAccount) onAccount(*sipphone);
        },
        [this](const platform::HttpResponse& response) { takeFailure(response); });
}

std::optional<QString> DirectDialAccount::take(const platform::HttpResponse& answer) {
    const DirectDialReply reply = DirectDialReply::parse(answer.body);
    if (!reply.parsed || reply.code != 0) {
        context_.log(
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
    context_.log(QStringLiteral("=====获取直拨信息超时===="));
    storeDirectDial(false);
}

void DirectDialAccount::storeDirectDial(bool offered) {
    context_.settings().setString(keys::DirectDial, offered ? QStringLiteral("1") : QStringLiteral("0"));
    context_.settings().synchronize();
}

void DirectDialAccount::configureEngine(const DirectDialReply& reply) {
    const QByteArray host = reply.ip.toUtf8();
    const QByteArray user = reply.sipphone.toUtf8();
    const QByteArray password = reply.sippwd.toUtf8();
    // The account's identity is built on the server stored before it.
    engine_.setSipServer(host.constData(), reply.port);
    engine_.setSipAccount(user.constData(), password.constData());
    engine_.setNewObserver();
    qInfo().noquote() << "direct-dial account" << reply.sipphone << "on" << reply.ip << reply.port;
    if (firstStart_.claim()) engine_.startPjsua();
    if (restartRequested_ && restartRequested_()) engine_.startPjsua();
}
