#include "shell/call/CallAdStrip.h"

#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "services/net/XmlDictionary.h"

#include <QDebug>
#include <QPixmap>
#include <QRect>

using platform::ui::Screen;

CallAdStrip::CallAdStrip(QWidget* background, services::HttpForAgent& ads, platform::ui::ImageLoader& images,
                         platform::ui::DelayScheduler& scheduler, QObject* parent)
    : QObject(parent), background_(background), ads_(ads), images_(images), scheduler_(scheduler) {
    ads_.setDelegate(this);
}

CallAdStrip::~CallAdStrip() {
    if (ads_.delegate() == this) ads_.setDelegate(nullptr);
}

void CallAdStrip::request() {
    ads_.requestData(QStringLiteral("1"), QStringLiteral("getAdv"));
}

void CallAdStrip::requestAdvSuccess(const QString& reply) {
    if (stopped_ || pager_) return;  // one strip per screen
    QString error;
    const auto dictionary = services::XmlDictionary::parse(reply, &error);
    if (!dictionary) {
        qWarning().noquote() << "call screen ads:" << error;
        return;
    }
    if (services::XmlDictionary::textAt(*dictionary, {"root", "ret", "code"}) != QStringLiteral("0")) return;
    pageNum_ = qBound(0, services::XmlDictionary::textAt(*dictionary, {"root", "ret", "adtotal"}).value_or("0").toInt(),
                      AdPager::kMaxPages);
    if (pageNum_ < 1) return;

    const int height = Screen::height - 200;
    pager_ = new AdPager(background_, QRect(0, 50, Screen::width, height), QRect(243, Screen::height - 210, 50, 30),
                         pageNum_, scheduler_);
    const QString base = services::HttpForAgent::pictureBaseAddress();
    for (int i = 0; i < pageNum_; ++i) {
        const auto item = services::XmlDictionary::textAt(*dictionary, {"root", "ret", QStringLiteral("url%1").arg(i)});
        if (!item) continue;
        const QString path = item->split(QLatin1Char('@')).value(0);
        QPointer<QWidget> guard(pager_->content());
        images_.load(base + path, [guard, i, height](const QImage& image) {
            if (!guard || image.isNull()) return;
            auto* page = new platform::ui::Label(guard);
            page->setGeometry(i * Screen::width, 0, Screen::width, height);
            page->setPixmap(QPixmap::fromImage(image).scaled(Screen::width, height, Qt::IgnoreAspectRatio,
                                                             Qt::SmoothTransformation));
            page->show();
            page->raise();
        });
    }
    pager_->start();
}

void CallAdStrip::turn() {
    if (pager_) pager_->turn();
}

void CallAdStrip::stop() {
    stopped_ = true;
    if (pager_) pager_->stop();
}
