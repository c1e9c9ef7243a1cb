/*
 * Fetches ad data, builds a paged picture strip over the dial pad screen and opens a page's link
 * on tap. request sends the query. requestAdvSuccess parses the XML reply, builds the view once,
 * saves each page's picture address and link in settings and loads pictures asynchronously, adding
 * each page as it arrives. hideBanner and the dragging hooks pause and resume the pager.
 * jumpToWeiShop reads a link back from settings and hands it to the maker shared by all banners.
 */
#include "shell/dialpad/DialPadBanner.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/Screen.h"
#include "services/net/XmlDictionary.h"
#include "services/state/DefaultsKeys.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>

using platform::ui::Screen;

namespace {
// A function-local static, so one maker serves every banner; it starts empty until
// setLinkScreenMaker is called.
DialPadBanner::LinkScreenMaker& linkScreenMaker() {
    static DialPadBanner::LinkScreenMaker maker;
    return maker;
}
}  // namespace

void DialPadBanner::setLinkScreenMaker(LinkScreenMaker maker) {
    linkScreenMaker() = std::move(maker);
}

DialPadBanner::DialPadBanner(QWidget* screenView, platform::UserDefaults& settings,
                             platform::ui::DelayScheduler& scheduler, QObject* parent)
    : QObject(parent),
      screenView_(screenView),
      settings_(settings),
      scheduler_(scheduler),
      httpAgent_(new services::HttpForAgent(this)),
      images_(new platform::ui::ImageLoader(this)) {
    // The agent reports replies to this object; the destructor clears the delegate first, so no
    // reply reaches a banner being destroyed.
    httpAgent_->setDelegate(this);
}

DialPadBanner::~DialPadBanner() {
    httpAgent_->setDelegate(nullptr);
    // bgView_ is parented to the screen view, not to this object, so it is deleted here; the
    // QPointer is null if it is already gone.
    delete bgView_.data();
}

void DialPadBanner::request() {
    httpAgent_->requestData(QStringLiteral("9"), QStringLiteral("getAdv"));
}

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
    // A missing code or any code other than "0" drops the reply.
    if (XmlDictionary::textAt(*dictionary, {"root", "ret", "code"}) != QStringLiteral("0")) return;
    const int total = XmlDictionary::textAt(*dictionary, {"root", "ret", "adtotal"}).value_or(QString()).toInt();
    // Nothing is built when a banner already exists or the reply lists no items; pageNum_ then
    // keeps its value.
    if (bgView_ || total <= 0) return;  // one banner per screen
    // A total above kMaxPages is cut to kMaxPages, and the items beyond it are not read.
    const int pages = qMin(total, kMaxPages);
    pageNum_ = pages;
    build(pages);

    auto& defaults = settings_;
    const QString base = services::HttpForAgent::pictureBaseAddress();
    for (int i = 0; i < pages; ++i) {
        const QStringList parts = XmlDictionary::textAt(*dictionary, {"root", "ret", QStringLiteral("url%1").arg(i)})
                                      .value_or(QString())
                                      .split(QLatin1Char('@'));
        // id@picture@title@link: an item without its picture and link has no page.
        if (parts.size() < 4) continue;
        const QString picture = base + parts.at(1);
        QString link = parts.at(3);
        link.replace(QStringLiteral("#+#"), QStringLiteral("&"));
        defaults.setString(keys::adStr(i), picture);
        defaults.setString(keys::urlAdd(i), link);
        defaults.synchronize();
        // The loader may answer after this banner is gone; the guard makes such a late picture do
        // nothing.
        QPointer<DialPadBanner> self(this);
        images_->load(picture, [self, i](const QImage& image) {
            if (self && !image.isNull()) self->addPage(i, image);
        });
    }
    // The shown handler and the pager run only while not hidden; a later hideBanner(false) starts
    // the pager.
    if (!hidden_ && shown_) shown_();
    if (!hidden_) pager_->start();
}

void DialPadBanner::build(int pages) {
    const int w = Screen::width;
    // Example: a 568-pixel screen gives a 215-pixel banner, placed 20 pixels down.
    const int b = heightFor(Screen::height);
    bgView_ = new QWidget(screenView_);
    bgView_->setObjectName("bannerView");
    bgView_->setAttribute(Qt::WA_StyledBackground);
    bgView_->setStyleSheet("#bannerView { background: white; }");
    bgView_->setGeometry(0, 20, w, b);
    pager_ = new AdPager(bgView_, QRect(0, 0, w, b), QRect(75, b - 27, 150, 30), pages, scheduler_);
    // Keeps a hideBanner call made before the reply arrived.
    bgView_->setVisible(!hidden_);
    bgView_->raise();
}

void DialPadBanner::addPage(int index, const QImage& picture) {
    if (!pager_) return;
    const QWidget* strip = pager_->strip();
    auto* page = new platform::ui::Label(pager_->content());
    page->setObjectName(QStringLiteral("bannerPage%1").arg(index));
    // Pages sit side by side, each one strip wide at x = index times that width, so pictures
    // arriving out of order still land in place.
    page->setGeometry(strip->width() * index, 0, strip->width(), strip->height());
    page->setScaledContents(true);
    page->setPixmap(QPixmap::fromImage(picture));
    auto* link = new QPushButton(page);
    link->setFlat(true);
    link->setStyleSheet("QPushButton { background: transparent; border: none; }");
    link->setGeometry(0, 0, page->width(), page->height());
    link->setCursor(Qt::PointingHandCursor);
    // The button covers the whole page, so a tap anywhere opens that page's link.
    connect(link, &QPushButton::clicked, this, [this, index] { jumpToWeiShop(index); });
    page->show();
}

void DialPadBanner::scrollToNextPage() {
    if (pager_) pager_->turn();
}

void DialPadBanner::scrollViewWillBeginDragging() {
    if (pager_) pager_->stop();
}

void DialPadBanner::scrollViewDidEndDragging() {
    if (pager_) pager_->start();
}

void DialPadBanner::hideBanner(bool hide) {
    hidden_ = hide;
    // Before a banner exists only hidden_ is recorded, for build and requestAdvSuccess to read.
    if (pageNum_ <= 0 || !bgView_) return;
    if (bgView_->isHidden() != hide) bgView_->setVisible(!hide);
    if (hide) {
        pager_->stop();
    } else if (!pager_->isRunning()) {
        pager_->start(0);  // due at once, then every 5 seconds
    }
}

void DialPadBanner::jumpToWeiShop(int tag) {
    const QString link = settings_.stringOr(keys::urlAdd(tag), QString());
    // Does nothing without a stored link, a maker or a presenter; a null screen from the maker is
    // ignored too.
    if (link.isEmpty() || !linkScreenMaker() || !present_) return;
    if (auto* screen = linkScreenMaker()(link)) present_(screen);
}
