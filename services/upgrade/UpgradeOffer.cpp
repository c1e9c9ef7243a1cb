#include "services/upgrade/UpgradeOffer.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "services/net/ServerNotice.h"
#include "services/net/UpdateCheck.h"
#include "services/state/GlobalVar.h"

#include <QWidget>

namespace services {

UpgradeOffer::UpgradeOffer(platform::HttpClient& http, Hours hours, std::function<QDateTime()> clock)
    : http_(http), hours_(hours), clock_(std::move(clock)) {}

UpgradeOffer::~UpgradeOffer() {
    delete alert_.data();
}

void UpgradeOffer::check(QWidget* screen, Answered answered) {
    screen_ = screen;
    onAnswer_ = std::move(answered);
    UpdateCheck::send(
        http_, [this](const platform::HttpResponse& r) { this->answered(r); },
        [this](const platform::HttpResponse& r) {
            GlobalVar::writeToTheSystemLog(QStringLiteral("获取自动更新地址失败返回来内容%1").arg(r.error));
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
    if (hours_ == Hours::UpdateHoursOnly && !ServerNotice::isUpdateHour(clock_().time().hour())) return;
    auto* alert =
        new platform::ui::AlertView(QStringLiteral("更新"), QStringLiteral("发现新版本，需要更新吗？"), QString(),
                                    {QStringLiteral("确定"), QStringLiteral("取消")}, [this](int index) {
                                        if (index == 0) accept();
                                    });
    alert->setTag(kAlertTag);
    delete alert_.data();
    alert_ = alert;
    alert->show();
}

void UpgradeOffer::accept() {
    GlobalVar::writeToTheSystemLog(QStringLiteral("alertView＝%1").arg(link_));
    QWidget* over = screen_.data();
    if (UpdateCheck::isWebLink(link_)) {
        platform::ui::UrlOpener::openOrTell(link_, over);
    } else {
        // An update is a download: no dialler, no messages, no files.
        platform::ui::Toast::show(QStringLiteral("没有可以打开 %1 的程序").arg(link_), over);
    }
}

}  // namespace services
