#include "services/upgrade/UpgradeOffer.h"

#include "services/net/ServerNotice.h"
#include "services/net/UpdateCheck.h"
#include "services/state/ServiceContext.h"
#include "services/upgrade/UpgradePresenter.h"

namespace services {

UpgradeOffer::UpgradeOffer(platform::HttpClient& http, Hours hours, const ServiceContext& context,
                           UpgradePresenter& presenter)
    : http_(http), hours_(hours), context_(context), presenter_(presenter) {}

UpgradeOffer::~UpgradeOffer() {
    presenter_.withdraw();
}

void UpgradeOffer::check(Answered answered) {
    onAnswer_ = std::move(answered);
    UpdateCheck::send(
        http_, context_, [this](const platform::HttpResponse& r) { this->answered(r); },
        [this](const platform::HttpResponse& r) {
            context_.log(QStringLiteral("获取自动更新地址失败返回来内容%1").arg(r.error));
            if (onAnswer_) onAnswer_(Answer::Failed);
        });
}

void UpgradeOffer::answered(const platform::HttpResponse& response) {
    const UpdateCheck::Outcome outcome = UpdateCheck::outcomeOf(response);
    if (outcome.result == UpdateCheck::Result::Current) {
        if (onAnswer_) onAnswer_(Answer::Current);
        return;
    }
    if (outcome.result == UpdateCheck::Result::OfferWithoutLink) {
        // Nothing to open: the offer is not made.
        if (onAnswer_) onAnswer_(Answer::OfferWithoutLink);
        return;
    }
    link_ = outcome.link;
    if (onAnswer_) onAnswer_(Answer::Offered);
    if (hours_ == Hours::UpdateHoursOnly && !ServerNotice::isUpdateHour(context_.now().time().hour())) return;
    presenter_.askToUpdate([this] { accept(); });
}

void UpgradeOffer::accept() {
    context_.log(QStringLiteral("alertView＝%1").arg(link_));
    // An update is a download: no dialler, no messages, no files.
    if (UpdateCheck::isWebLink(link_))
        presenter_.openLink(link_);
    else
        presenter_.tellNotOpened(link_);
}

}  // namespace services
