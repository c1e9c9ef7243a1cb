#pragma once
// What a person looking at a window sees: which texts are drawn, where,
// whole and really painted, and whether the things carrying them stand
// apart. For screenshot tests that should fail on a cut, covered, misplaced
// or missing text, not only on a blank screen.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class QWidget;

namespace test_support {

class ScreenLook {
public:
    explicit ScreenLook(QWidget* window) : window_(window) {}

    // Passes when the window shows the text: a visible label, button, field,
    // text box or list row carries it (a label, button or row part may show
    // its beginning or its end with "…" where the screen elides on purpose; a
    // longer text in a text box, a word-wrapped label or a list row may hold
    // it; a row whose delegate tells its texts part by part is read part by
    // part). The text stands inside the window and inside every parent's
    // edges (not scrolled away, not clipped); a label's, button's, field's or
    // row part's text fits its room by the font's metrics; and it is painted:
    // the window's picture changes where the text stands when the text is
    // taken away (so it is not covered, nor drawn in the background's
    // colour). For list rows and text boxes, whose painting the screen owns,
    // the rectangle must not be one plain colour in the list's own picture,
    // and the window must show what the list drew there.
    ::testing::AssertionResult textShown(const QString& text) const;
    // The same, and the drawn text lies inside the region (window points).
    ::testing::AssertionResult textShownIn(const QString& text, const QRect& region) const;
    // No two of the texts' drawn rectangles intersect (each text found as
    // textShown finds it, and each must be shown).
    ::testing::AssertionResult noOverlap(const QStringList& texts) const;
    // No two of the widgets' visible rectangles intersect.
    ::testing::AssertionResult widgetsApart(const QList<QWidget*>& widgets) const;

    // Where the text is drawn, in window points; null when it is not shown.
    QRect whereShown(const QString& text) const;
    // The widget that shows the text (a list row's view); null when none.
    QWidget* widgetShowing(const QString& text) const;
    // The widget's rectangle in window points, less what its parents clip.
    QRect visibleRect(const QWidget* widget) const;

    // Regions of the 320 by 480 window.
    static QRect navigationBar();
    static QRect tabBar();
    // Between a navigation bar and a tab bar, when the screen has both.
    static QRect content();
    static QRect topHalf();
    static QRect bottomHalf();

private:
    struct Sighting {
        QWidget* widget = nullptr;
        QRect drawn;    // in window points
        QString fault;  // empty when the text is shown well
        int match = 0;  // how closely the widget's text matches: higher is closer
        QString describe() const;
    };
    QList<Sighting> sightings(const QString& text) const;
    Sighting bestSighting(const QString& text, QString* why) const;
    void judgeInSight(Sighting& sighting) const;

    QWidget* window_;
};

}  // namespace test_support

using test_support::ScreenLook;
