#include "shell/dialpad/ScrollingNotice.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"
#include "services/net/XmlDictionary.h"
#include "services/state/DefaultsKeys.h"
#include "shell/dialpad/DialPadHeader.h"

#include <QDebug>
#include <QLabel>
#include <cmath>

ScrollingNotice::ScrollingNotice(const platform::UserDefaults& settings, platform::ui::DelayScheduler& scheduler,
                                 QWidget* headerView, QLabel* left, QLabel* right, QObject* parent)
    : QObject(parent),
      settings_(settings),
      scheduler_(scheduler),
      headerView_(headerView),
      left_(left),
      right_(right),
      httpAgent1_(new services::HttpForAgent(this)) {
    httpAgent1_->setDelegate(this);
}

ScrollingNotice::~ScrollingNotice() {
    httpAgent1_->setDelegate(nullptr);
}

void ScrollingNotice::requestForScrollText() {
    const QString value = settings_.stringOr(keys::ShowScrollOrNot, QString());
    if (value.trimmed().toInt() != 1) return;
    httpAgent1_->requestData(QStringLiteral("4"), QStringLiteral("queryPri"));
}

std::optional<QString> ScrollingNotice::noticeText(const QString& reply) {
    using services::XmlDictionary;
    QString error;
    const auto dictionary = XmlDictionary::parse(reply, &error);
    if (!dictionary) {
        qWarning().noquote() << QStringLiteral("parseError=====%1").arg(error);
        return std::nullopt;
    }
    if (XmlDictionary::textAt(*dictionary, {"root", "ret", "code"}) != QStringLiteral("0")) return std::nullopt;
    const int total =
        qMin(XmlDictionary::textAt(*dictionary, {"root", "ret", "adtotal"}).value_or(QString()).toInt(), kMaxItems);
    QString text;
    for (int i = 0; i < total; ++i) {
        QString item =
            XmlDictionary::textAt(*dictionary, {"root", "ret", QStringLiteral("url%1").arg(i)}).value_or(QString());
        if (total > 1) item = QStringLiteral("%1.%2").arg(i + 1).arg(item);
        text += i == 0 ? item : QStringLiteral("\t\t\t\t\t%1").arg(item);
    }
    return text;
}

void ScrollingNotice::requestQueryPriSuccess(const QString& reply) {
    qInfo().noquote() << QStringLiteral("the query str:%1").arg(reply);
    if (const auto text = noticeText(reply)) scrollFun(*text);
}

QString ScrollingNotice::shownText(const QString& text, const QFontMetrics& metrics) {
    // The phone's labels stop tabs every 28 points; the items' five tabs are
    // shown as that much room each, not as the wide stops of the desktop.
    const int space = qMax(1, metrics.horizontalAdvance(QLatin1Char(' ')));
    QString shown = text;
    shown.replace(QLatin1Char('\t'), QString(qMax(1, (kTabPoints + space / 2) / space), QLatin1Char(' ')));
    return shown;
}

int ScrollingNotice::passDurationMs(const QString& text) {
    return static_cast<int>(std::lround(text.size() / kCharactersPerSecond * 1000.0));
}

void ScrollingNotice::scrollFun(const QString& text) {
    // An empty notice would only wake up every half second for nothing.
    if (text.isEmpty()) return;
    text_ = text;
    if (!label_) {
        // A window that clips the label, which slides to the left inside it.
        window_ = new QWidget(headerView_);
        window_->setObjectName("noticeWindow");
        label_ = new platform::ui::Label(window_);
        label_->setObjectName("noticeLabel");
        label_->setStyleSheet("#noticeLabel { color: cyan; font-size: 14px; background: transparent; }");
        label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    shown_ = shownText(text_, label_->fontMetrics());
    label_->setText(shown_);
    measured_ = label_->fontMetrics().size(Qt::TextSingleLine, shown_);
    label_->setGeometry(0, 0, measured_.width(), measured_.height());
    window_->raise();
    placeWindow();
    durationMs_ = qMax(passDurationMs(text_), kFrameMs);
    ++generation_;
    running_ = true;
    startPass();
}

void ScrollingNotice::placeWindow() {
    if (!window_) return;
    // The window spans x 32 to 225 of the header at most; it is narrowed so
    // that the online count on its left and the balance on its right, both
    // of which may arrive after the notice, stay readable.
    int left = kWindowLeft;
    int right = kWindowLeft + kWindowWidth;
    if (left_ && !left_->text().isEmpty())
        left = qMax(left, DialPadHeader::paintedText(left_).right() + 1 + kClearance);
    if (right_ && !right_->text().isEmpty())
        right = qMin(right, DialPadHeader::paintedText(right_).left() - kClearance);
    window_->setGeometry(left, 2, qMax(0, right - left), measured_.height());
    window_->setVisible(right > left);
}

void ScrollingNotice::startPass() {
    placeWindow();
    label_->setText(shown_);
    ++passes_;
    label_->move(0, 0);
    frame(generation_, 0);
}

void ScrollingNotice::frame(unsigned generation, qint64 elapsedMs) {
    if (generation != generation_) return;
    const double progress = qMin(1.0, double(elapsedMs) / durationMs_);
    label_->move(-static_cast<int>(std::lround(progress * measured_.width())), 0);
    if (progress >= 1.0) {
        label_->setText(QString());
        scheduler_.after(kGapMs, this, [this, generation] {
            if (generation == generation_) startPass();
        });
        return;
    }
    scheduler_.after(kFrameMs, this, [this, generation, elapsedMs] { frame(generation, elapsedMs + kFrameMs); });
}

int ScrollingNotice::offset() const {
    return label_ ? -label_->x() : 0;
}
