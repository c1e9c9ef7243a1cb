#include "screens/more/BalanceQuery.h"

#include "screens/more/BalanceText.h"
#include "services/state/BalanceReply.h"
#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"

using services::BusinessRequest;
using services::GlobalVar;

void BalanceQuery::send(platform::HttpClient::Handler onAnswer, platform::HttpClient::Handler onFailure) {
    startTime_ = clockMs_();
    services::BalanceReply::request().send(http_, std::move(onAnswer), std::move(onFailure));
}

BalanceQuery::Outcome BalanceQuery::answered(const platform::HttpResponse& response) {
    const quint64 endTime = clockMs_();
    const QString reply = response.text();
    if (reply.isEmpty()) {
        GlobalVar::writeTheInfoToTheLocal(BusinessRequest::emptyReplyLine());
        return {};
    }
    GlobalVar::writeTheInfoToTheLocal(BusinessRequest::timingLine(
        QStringLiteral("balance"), response.url, GlobalVar::preRequestTimeAndAfterRequestTime(startTime_, endTime)));
    const auto balance = services::BalanceReply::parse(reply);
    if (!balance) return {};
    if (!balance->succeeded()) return {Outcome::Kind::Refused, {}};
    return {Outcome::Kind::Balance, BalanceText::text(balance->amount(), balance->date())};
}

void BalanceQuery::failed(const platform::HttpResponse& response) {
    GlobalVar::writeTheInfoToTheLocal(BusinessRequest::failureLine(response.url));
}
