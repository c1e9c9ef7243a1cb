/*
 * Builds the dial pad's top bar with two labels and fills them from two server requests sent
 * through one HTTP client. requestData asks the info service for the online count shown on the
 * left. When a login number is stored, viewWillAppear asks for the balance. checkBalanceSuccess
 * shows it on the right as minutes, an amount or monthly-plan text, saving the amount and an
 * expiry flag in settings. setLabelText fits every text to its label and emits textsChanged.
 */
#include "shell/dialpad/DialPadHeader.h"

#include "platform/core/HttpClient.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "services/state/BalanceReply.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"
#include "services/state/SignedRequest.h"

#include <QDebug>
#include <QLabel>
#include <QRect>

using services::BalanceReply;
using services::BusinessRequest;
DialPadHeader::DialPadHeader(const services::ServiceContext& context, QWidget* screenView, QObject* parent)
    : QObject(parent), context_(context), http_(new platform::HttpClient(this)) {
    headerView_ = new QWidget(screenView);
    headerView_->setObjectName("dialHeader");
    headerView_->setAttribute(Qt::WA_StyledBackground);
    // The labels' size is their font's, not the style sheet's: a long text shrinks it.
    headerView_->setStyleSheet("#dialHeader { background: #3d5a78; } QLabel { color: white; }");
    // A fixed 320-pixel bar split into two 158-pixel labels, leaving 2 pixels at each edge.
    headerView_->setGeometry(0, 0, 320, kHeight);
    leftLabel_ = new platform::ui::Label(headerView_);
    leftLabel_->setGeometry(2, 0, 158, kHeight);
    rightLabel_ = new platform::ui::Label(headerView_);
    rightLabel_->setGeometry(160, 0, 158, kHeight);
    rightLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelText(leftLabel_, QStringLiteral("在线"));
    setLabelText(rightLabel_, QStringLiteral("正在查询账户余额..."));
}

void DialPadHeader::setLabelText(QLabel* label, const QString& text) {
    // The largest size from 14 down that shows the whole text; below that
    // the text keeps its beginning and ends in an ellipsis.
    QFont font = label->font();
    QString shown = text;
    // The first size whose full text fits wins. If even the smallest fails, the text is elided at
    // that size.
    for (int pixels = kFontPixels; pixels >= kSmallestFontPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->width()) break;
        if (pixels == kSmallestFontPixels) shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, label->width());
    }
    label->setFont(font);
    label->setText(shown);
    emit textsChanged();
}

QRect DialPadHeader::paintedText(const QLabel* label) {
    // An empty label paints nothing, so its text rectangle is empty.
    if (label->text().isEmpty()) return {};
    const int width = qMin(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    // A right-aligned text ends at the label's right edge: a label 158 wide at x 160 with text 100
    // wide gives left 218.
    const int left = label->alignment() & Qt::AlignRight ? label->x() + label->width() - width : label->x();
    return QRect(left, label->y(), width, label->height());
}

QString DialPadHeader::infoAddress() const {
    QString host = context_.deploy(QString::fromLatin1(keys::deploy::InfoHost)).value_or(QString());
    // A host without a colon gets kInfoPort appended; one with a colon keeps its own port.
    if (!host.contains(QLatin1Char(':'))) host += QStringLiteral(":%1").arg(kInfoPort);
    return QStringLiteral("http://%1/api/user2.0/getinfo.php").arg(host);
}

int DialPadHeader::pendingRequests() const {
    return http_->pendingCount();
}

void DialPadHeader::requestData() {
    const QString softId = context_.softId();
    // No failure handler: the label keeps "在线".
    services::SignedRequest::to(context_, infoAddress())
        .field(QStringLiteral("mobile"), context_.mobile())
        .field(QStringLiteral("softid"), softId)
        .field(QStringLiteral("platform"), BusinessRequest::platformName())
        .signature({softId})
        .multiAgent()
        .send(*http_, [this](const platform::HttpResponse& r) { getMsgSuccess(r); }, {});
}

void DialPadHeader::getMsgSuccess(const platform::HttpResponse& response) {
    const QStringList fields = BusinessRequest::splitReply(response.text());
    // The count is the second field of the split reply; a shorter reply leaves the label
    // unchanged.
    if (fields.size() >= 2) setLabelText(leftLabel_, QStringLiteral("在线人数:%1").arg(fields.at(1)));
}

void DialPadHeader::viewWillAppear() {
    // Without a stored login number there is no account to query, so the balance label is blanked.
    if (context_.settings().contains(keys::LoginUserNumber))
        queryMoney();
    else
        setLabelText(rightLabel_, QString());
}

void DialPadHeader::queryMoney() {
    // Sent from the main thread: the client answers there, so no thread of
    // its own is needed and the labels are only touched there.
    BalanceReply::request(context_).closeConnection().sendTimed(
        *http_, QStringLiteral("balance"), [this](const platform::HttpResponse& r) { checkBalanceSuccess(r); }, {});
}

void DialPadHeader::checkBalanceSuccess(const platform::HttpResponse& response) {
    const QString reply = response.text();
    qInfo().noquote() << QStringLiteral("查询余额结果:%1").arg(reply);
    // An empty reply is passed to the context's diagnose and the label keeps its text.
    if (reply.isEmpty()) {
        context_.diagnose(BusinessRequest::emptyReplyLine());
        return;
    }
    const auto balance = BalanceReply::parse(reply);
    // A reply that fails to parse is dropped silently, leaving the querying text in place.
    if (!balance) return;
    if (!balance->succeeded()) {
        setLabelText(rightLabel_, QStringLiteral("查询失败!"));
        return;
    }
    const QString amount = balance->amount();
    const auto& settings = context_.settings();
    switch (BalanceReply::plan(settings)) {
    case BalanceReply::Plan::Metered:
        if (BalanceReply::showMin(settings) == QLatin1String("1")) {
            // Without a usable "rate" there are no minutes to show: the
            // amount is shown and kept as a balance instead.
            if (const auto minutes = BalanceReply::minutesText(amount, settings)) {
                setLabelText(rightLabel_, *minutes);
                return;
            }
        }
        // Reached when minutes are off or cannot be computed, so such metered accounts show the
        // amount like Unset ones.
        [[fallthrough]];
    case BalanceReply::Plan::Unset:
        showMoney(amount);
        checkMoneyDate(balance->date());
        break;
    case BalanceReply::Plan::Monthly:
        setLabelText(rightLabel_, BalanceReply::monthlyPlanText(settings));
        break;
    case BalanceReply::Plan::Other:
        // Other plans leave the label as it was.
        break;
    }
}

void DialPadHeader::showMoney(const QString& amount) {
    const QString money = BalanceReply::moneyAmount(amount);
    auto& defaults = context_.settings();
    // Stores the formatted amount, the same string the label then shows.
    defaults.setString(keys::Money, money);
    defaults.synchronize();
    setLabelText(rightLabel_, QStringLiteral("余额:%1元").arg(money));
}

void DialPadHeader::checkMoneyDate(const QString& date) {
    const bool expired = BalanceReply::hasExpired(date, context_.now().date());
    auto& defaults = context_.settings();
    // Stores "1" when hasExpired judges the date past against today's date from context_.now(),
    // else "0".
    defaults.setString(keys::MoneyDate, expired ? QStringLiteral("1") : QStringLiteral("0"));
    defaults.synchronize();
}
