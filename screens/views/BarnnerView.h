#pragma once
#include <QSize>
#include <QStringList>
#include <QWidget>

namespace platform::ui {
class ImageLoader;
class PageControl;
class PagingScrollView;
}  // namespace platform::ui

// A strip of two fixed ad pictures from the ad server, paged by dragging
// or by its page dots; no timer turns it. Its creator sets its frame and
// calls initData. The pictures are fetched in the background.
class BarnnerView : public QWidget {
    Q_OBJECT
public:
    explicit BarnnerView(QWidget* parent = nullptr);

    // The two pictures' paths on the ad server (port 8008).
    static QStringList picturePaths();
    // The strip's height on a screen of that height: less 264, 49 and 40.
    static int heightFor(int screenHeight) { return screenHeight - 353; }
    // The page a strip of width w shows at the content offset x.
    static int pageForOffset(double x, double w);

    // Builds the strip for the phone's screen, or for one of the given size.
    void initData();
    void initData(const QSize& screen);

    void scrollViewDidEndDragging();
    void pageCtrl_click(int page);

    platform::ui::PagingScrollView* bgScroll() const { return bgScroll_; }
    platform::ui::PageControl* pageCtrl() const { return pageCtrl_; }
    // Pictures that have arrived.
    int arrivedPictures() const { return arrived_; }

private:
    platform::ui::PagingScrollView* bgScroll_ = nullptr;
    platform::ui::PageControl* pageCtrl_ = nullptr;
    platform::ui::ImageLoader* loader_ = nullptr;
    int arrived_ = 0;
};
