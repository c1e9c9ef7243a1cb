#pragma once
#include <QColor>
#include <QWidget>

namespace platform::ui {

// A row of dots, one per page, the current one in its own colour. A tap
// left or right of the current dot moves one page that way and reports it.
class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    // Clamped to the pages; does not report.
    void setCurrentPage(int page);
    void setCurrentPageIndicatorTintColor(const QColor& color);
    void setPageIndicatorTintColor(const QColor& color);
    // The dots that fit in the width, and the page of the first of them.
    int shownPages() const;
    int firstShownPage() const;

signals:
    // The user changed the page.
    void valueChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect dotRect(int page) const;

    int pages_ = 0;
    int current_ = 0;
    QColor currentColor_{Qt::white};
    QColor otherColor_{QColor(255, 255, 255, 110)};
};

}  // namespace platform::ui
