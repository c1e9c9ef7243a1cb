#include "shell/dialpad/DialPadBanner.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/Screen.h"
#include "services/net/XmlDictionary.h"
#include "services/state/DefaultsKeys.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <cmath>

using platform::ui::Screen;

namespace {
DialPadBanner::LinkScreenMaker& linkScreenMaker() {
    static DialPadBanner::LinkScreenMaker maker;
    return maker;
}
}  // namespace

void DialPadBanner::setLinkScreenMaker(LinkScreenMaker maker) { linkScreenMaker() = std::move(maker); }

DialPadBanner::DialPadBanner(QWidget* screenView, QObject* parent)
    : QObject(parent),
      screenView_(screenView),
      httpAgent_(new services::HttpForAgent(this)),
      images_(new platform::ui::ImageLoader(this)) {
    httpAgent_->setDelegate(this);
}

DialPadBanner::~DialPadBanner() {
    httpAgent_->setDelegate(nullptr);
    delete bgView_.data();
}

void DialPadBanner::request() { httpAgent_->requestData(QStringLiteral("9"), QStringLiteral("getAdv")); }

void DialPadBanner::requestAdvSuccess(const QString& reply) {
    QString text = reply;
    // Links carry raw "&", which XML does not allow.
    text.replace(QLatin1Char('&'), QStringLiteral("#+#"));
    QString error;
    const auto dictionary = services::XmlDictionary::parse(text, &error);
    if (!dictionary) {
        qWarning().noquote() << QStringLiteral("parseError=====%1").arg(error);
        return;
    }
    using services::XmlDictionary;
    if (XmlDictionary::textAt(*dictionary, {"root", "ret", "code"}) != QStringLiteral("0")) return;
    const int total = XmlDictionary::textAt(*dictionary, {"root", "ret", "adtotal"}).value_or(QString()).toInt();
    if (bgView_ || total <= 0) return;  // one banner per screen
    const int pages = qMin(total, kMaxPages);
    pageNum_ = pages;
    build(pages);

    auto& defaults = platform::UserDefaults::standard();
    const QString base = services::HttpForAgent::pictureBaseAddress();
    for (int i = 0; i < pages; ++i) {
        const QStringList parts =
            XmlDictionary::textAt(*dictionary, {"root", "ret", QStringLiteral("url%1").arg(i)}).value_or(QString())
                .split(QLatin1Char('@'));
        // id@picture@title@link: an item without its picture and link has no page.
        if (parts.size() < 4) continue;
        const QString picture = base + parts.at(1);
        QString link = parts.at(3);
        link.replace(QStringLiteral("#+#"), QStringLiteral("&"));
        defaults.setString(keys::adStr(i), picture);
        defaults.setString(keys::urlAdd(i), link);
        defaults.synchronize();
        QPointer<DialPadBanner> self(this);
        images_->load(picture, [self, i](const QImage& image) {
            if (self && !image.isNull()) self->addPage(i, image);
        });
    }
    if (!hidden_ && shown_) shown_();
    if (!pagerMade_) {
        pagerMade_ = true;
        if (!hidden_) startPager(kPagerMs);
    }
}

void DialPadBanner::build(int pages) {
    const int w = Screen::width;
    const int b = heightFor(Screen::height);
    bgView_ = new QWidget(screenView_);
    bgView_->setObjectName("bannerView");
    bgView_->setAttribute(Qt::WA_StyledBackground);
    bgView_->setStyleSheet("#bannerView { background: white; }");
    bgView_->setGeometry(0, 20, w, b);
    bgScroll_ = new platform::ui::PagingScrollView(bgView_);
    bgScroll_->setGeometry(0, 0, w, b);
    bgScroll_->setContentSize(QSize(w * pages, b));
    connect(bgScroll_, &platform::ui::PagingScrollView::scrolled, this, [this](int x) { scrollViewDidScroll(x); });
    connect(bgScroll_, &platform::ui::PagingScrollView::willBeginDragging, this,
            [this] { scrollViewWillBeginDragging(); });
    connect(bgScroll_, &platform::ui::PagingScrollView::didEndDragging, this, [this] { scrollViewDidEndDragging(); });
    pgContrl_ = new platform::ui::PageControl(bgView_);
    pgContrl_->setGeometry(75, b - 27, 150, 30);
    pgContrl_->setNumberOfPages(pages);
    pgContrl_->setCurrentPage(0);
    pgContrl_->setCurrentPageIndicatorTintColor(QColor(128, 0, 128));
    pgContrl_->setPageIndicatorTintColor(QColor(170, 170, 170));
    connect(pgContrl_, &platform::ui::PageControl::valueChanged, this, [this](int) { scrollToNextPage(); });
    bgView_->setVisible(!hidden_);
    bgView_->raise();
}

void DialPadBanner::addPage(int index, const QImage& picture) {
    if (!bgScroll_) return;
    QWidget* content = bgScroll_->content();
    auto* page = new QLabel(content);
    page->setObjectName(QStringLiteral("bannerPage%1").arg(index));
    page->setGeometry(bgScroll_->width() * index, 0, bgScroll_->width(), bgScroll_->height());
    page->setScaledContents(true);
    page->setPixmap(QPixmap::fromImage(picture));
    auto* link = new QPushButton(page);
    link->setFlat(true);
    link->setStyleSheet("QPushButton { background: transparent; border: none; }");
    link->setGeometry(0, 0, page->width(), page->height());
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, [this, index] { jumpToWeiShop(index); });
    page->show();
}

int DialPadBanner::arrivedPages() const {
    if (!bgScroll_) return 0;
    return static_cast<int>(bgScroll_->content()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size());
}

void DialPadBanner::scrollToNextPage() {
    if (!bgScroll_) return;
    bgScroll_->finishAnimation();
    const int p = pgContrl_->currentPage();
    const int k = arrivedPages();
    int step;
    if (p == k - 1) {
        directions_ = false;
        step = -1;
    } else if (p == 0) {
        directions_ = true;
        step = 1;
    } else {
        step = directions_ ? 1 : -1;
    }
    bgScroll_->setContentOffsetX(bgScroll_->width() * (p + step), true);
}

void DialPadBanner::scrollViewDidScroll(int offsetX) {
    const double w = bgScroll_->width();
    if (w <= 0) return;
    pgContrl_->setCurrentPage(static_cast<int>(std::floor((offsetX - w / 2) / w)) + 1);
}

void DialPadBanner::scrollViewWillBeginDragging() { stopPager(); }

void DialPadBanner::scrollViewDidEndDragging() { startPager(kPagerMs); }

void DialPadBanner::startPager(int firstDelayMs) {
    stopPager();
    pagerRunning_ = true;
    schedulePager(firstDelayMs);
}

void DialPadBanner::schedulePager(int delayMs) {
    // Stopping bumps the generation, so a step scheduled before it does nothing.
    const unsigned generation = pagerGeneration_;
    platform::ui::DelayScheduler::current().after(delayMs, this, [this, generation] {
        if (generation != pagerGeneration_) return;
        scrollToNextPage();
        schedulePager(kPagerMs);
    });
}

void DialPadBanner::stopPager() {
    ++pagerGeneration_;
    pagerRunning_ = false;
}

void DialPadBanner::hideBanner(bool hide) {
    hidden_ = hide;
    if (pageNum_ <= 0 || !bgView_) return;
    if (bgView_->isHidden() != hide) bgView_->setVisible(!hide);
    if (hide) {
        stopPager();
    } else if (!pagerRunning_) {
        startPager(0);  // due at once, then every 5 seconds
    }
}

void DialPadBanner::jumpToWeiShop(int tag) {
    const QString link = platform::UserDefaults::standard().stringOr(keys::urlAdd(tag), QString());
    if (link.isEmpty() || !linkScreenMaker() || !present_) return;
    if (auto* screen = linkScreenMaker()(link)) present_(screen);
}
