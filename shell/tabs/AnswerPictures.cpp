#include "shell/tabs/AnswerPictures.h"

#include "platform/core/UserDefaults.h"
#include "services/net/HttpForAgent.h"
#include "services/net/XmlDictionary.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <algorithm>

AnswerPictures::AnswerPictures(platform::HttpClient& http, const services::ServiceContext& context)
    : http_(http), context_(context) {}

platform::HttpRequest AnswerPictures::request() const {
    platform::HttpRequest request;
    request.url = context_.soft(QString::fromLatin1(keys::soft::AdUrl)).value_or(QString());
    request.rawBody = services::HttpForAgent::requestBody(context_, QStringLiteral("1")).toUtf8();
    request.timeoutMs = kRequestTimeoutMs;
    return request;
}

void AnswerPictures::fetch() {
    context_.log(QStringLiteral("=====请求接听界面广告数据===="));
    http_.send(
        request(), [this](const platform::HttpResponse& answer) { store(answer); },
        [this](const platform::HttpResponse& response) {
            context_.log(QStringLiteral("获取接听界面广告失败%1").arg(response.error));
        });
}

void AnswerPictures::store(const platform::HttpResponse& answer) {
    context_.log(QStringLiteral("==返回接听界面广告数据=="));
    QString error;
    const auto dictionary = services::XmlDictionary::parse(answer.text(), &error);
    if (!dictionary) {
        context_.log(QStringLiteral("parseError=====%1").arg(error));
        return;
    }
    using services::XmlDictionary;
    if (XmlDictionary::textAt(*dictionary, {"root", "ret", "code"}) != QStringLiteral("0")) {
        context_.settings().setInteger(keys::JietingImageCount, 0);
        context_.settings().synchronize();
        return;
    }
    // The count comes from the server; a wild one must not stall the screen.
    const int count = std::clamp(
        XmlDictionary::textAt(*dictionary, {"root", "ret", "adtotal"}).value_or(QString()).toInt(), 0, kMaxPictures);
    context_.settings().setInteger(keys::JietingImageCount, count);
    context_.settings().synchronize();
    const QString base = services::HttpForAgent::pictureBaseAddress(context_);
    for (int i = 0; i < count; ++i) {
        const QString url =
            XmlDictionary::textAt(*dictionary, {"root", "ret", QStringLiteral("url%1").arg(i)}).value_or(QString());
        context_.settings().setString(keys::callStr(i), base + url.split(QLatin1Char('@')).value(0));
        context_.settings().synchronize();
    }
}
