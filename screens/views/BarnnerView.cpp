#include "screens/views/BarnnerView.h"

#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/Screen.h"
#include "services/net/HttpForAgent.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <cmath>

BarnnerView::BarnnerView(QWidget* parent) : QWidget(parent) {}

QStringList BarnnerView::picturePaths() {
    return {QStringLiteral("data/ad/h1z/h2z/781430305195_320.png"),
            QStringLiteral("data/ad/h1z/h2z/671430305315_320.png")};
}

int BarnnerView::pageForOffset(double x, double w) {
    if (w <= 0) return 0;
    return static_cast<int>(std::floor((x - w / 2) / w)) + 1;
}

void BarnnerView::initData() {
    initData(QSize(platform::ui::Screen::width, platform::ui::Screen::height));
}

void BarnnerView::initData(const QSize& screen) {
    const int w = screen.width();
    const int h = heightFor(screen.height());
    const QStringList paths = picturePaths();
    bgScroll_ = new platform::ui::PagingScrollView(this);
    bgScroll_->setGeometry(0, 0, w, h);
    bgScroll_->setContentSize(QSize(w * int(paths.size()), h));
    connect(bgScroll_, &platform::ui::PagingScrollView::didEndDragging, this, [this] { scrollViewDidEndDragging(); });

    loader_ = new platform::ui::ImageLoader(this);
    const QString base = services::HttpForAgent::pictureBaseAddress();
    for (int i = 0; i < paths.size(); ++i) {
        auto* page = new platform::ui::Label(bgScroll_->content());
        page->setGeometry(w * i, 0, w, h);
        page->setScaledContents(true);
        QPointer<QLabel> target(page);
        // Fetched in the background; a picture that gives nothing leaves its page empty.
        loader_->load(base + paths.at(i), [this, target](const QImage& picture) {
            if (!target || picture.isNull()) return;
            target->setPixmap(QPixmap::fromImage(picture));
            ++arrived_;
        });
    }

    pageCtrl_ = new platform::ui::PageControl(this);
    pageCtrl_->setGeometry(75, h - 50, 150, 30);
    pageCtrl_->setNumberOfPages(int(paths.size()));
    pageCtrl_->setCurrentPage(0);
    pageCtrl_->setCurrentPageIndicatorTintColor(QColor(128, 0, 128));
    pageCtrl_->setPageIndicatorTintColor(QColor(170, 170, 170));
    connect(pageCtrl_, &platform::ui::PageControl::valueChanged, this, [this](int page) { pageCtrl_click(page); });
    pageCtrl_->raise();
}

void BarnnerView::scrollViewDidEndDragging() {
    pageCtrl_->setCurrentPage(pageForOffset(bgScroll_->contentOffsetX(), bgScroll_->width()));
}

void BarnnerView::pageCtrl_click(int page) {
    qInfo().noquote() << QStringLiteral("===pageCtrl_click==%1").arg(page);
    bgScroll_->setContentOffsetX(bgScroll_->width() * page, true);
}
