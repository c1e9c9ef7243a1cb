#include "screens/more/BalanceQuery.h"

#include "screens/more/BalanceText.h"
#include "services/state/BalanceReply.h"
#include "services/state/BusinessRequest.h"
#include "services/state/ServiceContext.h"

using services::BusinessRequest;

void BalanceQuery::send(platform::HttpClient::Handler onAnswer, platform::HttpClient::Handler onFailure) {
    startTime_ = static_cast<quint64>(context_.nowMs());
    services::BalanceReply::request(context_).send(http_, std::move(onAnswer), std::move(onFailure));
}

BalanceQuery::Outcome BalanceQuery::answered(const platform::HttpResponse& response) {
    const auto endTime = static_cast<quint64>(context_.nowMs());
    const QString reply = response.text();
    if (reply.isEmpty()) {
        context_.diagnose(BusinessRequest::emptyReplyLine());
        return {};
    }
    // Unsigned: a clock set back wraps, as the timing line always has.
    context_.diagnose(context_.timingLine(QStringLiteral("balance"), response.url, endTime - startTime_));
    const auto balance = services::BalanceReply::parse(reply);
    if (!balance) return {};
    if (!balance->succeeded()) return {Outcome::Kind::Refused, {}};
    return {Outcome::Kind::Balance, BalanceText::text(balance->amount(), balance->date(), context_.settings())};
}

void BalanceQuery::failed(const platform::HttpResponse& response) {
    context_.diagnose(context_.failureLine(response.url));
}
