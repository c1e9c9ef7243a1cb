#include "tests/support/ScreenLook.h"

#include "platform/ui/FittingLabel.h"
#include "platform/ui/RowTexts.h"
#include "platform/ui/Screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace test_support {

namespace {

using Screen = platform::ui::Screen;

// How closely a widget's text matches the one looked for.
enum class Match { None, Within, Elided, Exact };

Match matchOf(const QString& shown, const QString& text, bool longText) {
    if (shown.isEmpty()) return Match::None;
    if (shown == text) return Match::Exact;
    const QChar ellipsis(0x2026);
    // Elided on purpose: the text's beginning, or (where the newest part
    // matters, as in a typed number) its end.
    if (shown.size() > 1 && shown.endsWith(ellipsis) && text.startsWith(shown.chopped(1))) return Match::Elided;
    if (shown.size() > 1 && shown.startsWith(ellipsis) && text.endsWith(shown.mid(1))) return Match::Elided;
    if (longText && shown.contains(text)) return Match::Within;
    return Match::None;
}

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect inPicture(const QImage& picture, const QRect& r) {
    const qreal ratio = picture.devicePixelRatio();
    const QRect scaled(qFloor(r.x() * ratio), qFloor(r.y() * ratio), qCeil(r.width() * ratio),
                       qCeil(r.height() * ratio));
    return scaled & picture.rect();
}

// Pixels in the rectangle that differ between the two pictures.
int changedPixels(const QImage& before, const QImage& after, const QRect& r) {
    if (before.size() != after.size()) return r.width() * r.height();
    const QRect area = inPicture(before, r);
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    return changed;
}

// The most common colour in the rectangle.
QRgb groundOf(const QImage& picture, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), ground = it.key();
    return ground;
}

bool standsOut(QRgb p, QRgb ground) {
    return qAbs(qRed(p) - qRed(ground)) + qAbs(qGreen(p) - qGreen(ground)) + qAbs(qBlue(p) - qBlue(ground)) > 90;
}

// For a widget whose painting the screen owns (a list row, a text box): the
// fault when the rectangle (window points) is one plain colour in the
// widget's own picture, or when the window's picture does not show what the
// widget drew there (something lies over it).
QString paintedFault(QWidget* window, const QImage& picture, QWidget* widget, const QRect& drawn) {
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage seen = picture.convertToFormat(QImage::Format_RGB32);
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    const QRect area = inPicture(own, drawn.translated(-origin));
    const QRgb ground = groundOf(own, area);
    int inked = 0, agreeing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = own.pixel(x, y);
            if (!standsOut(p, ground)) continue;
            ++inked;
            const QPoint at = inPicture(seen, QRect(QPoint(x, y) + origin, QSize(1, 1))).topLeft();
            if (seen.valid(at) && qRgb(qRed(p), qGreen(p), qBlue(p)) == (seen.pixel(at) | 0xff000000u)) ++agreeing;
        }
    if (inked < 8) return QStringLiteral("not painted: one plain colour");
    if (agreeing * 10 < inked * 9) return QStringLiteral("covered: the window does not show what the widget drew");
    return QString();
}

constexpr int kLeastChanged = 3;  // pixels a drawn text changes at the very least

// Takes the text away, grabs the window, and puts the text back as it was.
QImage pictureWithout(QWidget* window, const std::function<void()>& takeAway, const std::function<void()>& putBack) {
    takeAway();
    const QImage picture = window->grab().toImage();
    putBack();
    return picture;
}

bool isRichText(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QString shownTextOf(const QLabel* label) {
    if (isRichText(label)) return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    return label->text();
}

}  // namespace

QRect ScreenLook::navigationBar() {
    return QRect(0, 0, Screen::width, Screen::navigationBarHeight);
}

QRect ScreenLook::tabBar() {
    return QRect(0, Screen::height - Screen::tabBarHeight, Screen::width, Screen::tabBarHeight);
}

QRect ScreenLook::content() {
    return QRect(0, Screen::navigationBarHeight, Screen::width,
                 Screen::height - Screen::navigationBarHeight - Screen::tabBarHeight);
}

QRect ScreenLook::topHalf() {
    return QRect(0, 0, Screen::width, Screen::height / 2);
}

QRect ScreenLook::bottomHalf() {
    return QRect(0, Screen::height / 2, Screen::width, Screen::height - Screen::height / 2);
}

QRect ScreenLook::visibleRect(const QWidget* widget) const {
    QRect seen(widget->mapTo(window_, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window_; parent = parent->parentWidget())
        seen &= QRect(parent->mapTo(window_, QPoint(0, 0)), parent->size());
    return seen & window_->rect();
}

QString ScreenLook::Sighting::describe() const {
    QString name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) name += " #" + widget->objectName();
    return name + " at " + rectText(drawn) + (fault.isEmpty() ? QString() : ": " + fault);
}

// Whether the drawn rectangle is in sight: inside the window and inside
// every parent's edges.
void ScreenLook::judgeInSight(Sighting& sighting) const {
    if (!sighting.fault.isEmpty()) return;
    QWidget* widget = sighting.widget;
    if (!widget->isVisibleTo(window_)) {
        sighting.fault = "hidden";
        return;
    }
    const QRect seen = visibleRect(widget);
    if (!window_->rect().contains(sighting.drawn)) {
        sighting.fault = "outside the window " + rectText(window_->rect());
        return;
    }
    if (!seen.contains(sighting.drawn)) {
        sighting.fault = "cut by a parent's edge or scrolled away: only " + rectText(seen) + " is in sight";
        return;
    }
}

QList<ScreenLook::Sighting> ScreenLook::sightings(const QString& text) const {
    QList<Sighting> found;
    window_->ensurePolished();
    const QImage picture = window_->grab().toImage();
    const auto paintedText = [&](Sighting& s, const std::function<void()>& takeAway,
                                 const std::function<void()>& putBack) {
        if (!s.fault.isEmpty()) return;
        const QImage without = pictureWithout(window_, takeAway, putBack);
        if (changedPixels(picture, without, s.drawn) < kLeastChanged)
            s.fault = "not painted: the picture is the same without the text (covered, or the background's colour)";
    };
    const auto paintedRows = [&](Sighting& s, QWidget* painter) {
        if (s.fault.isEmpty()) s.fault = paintedFault(window_, picture, painter, s.drawn);
    };

    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        widget->ensurePolished();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A fitting label draws its own text, shrunk or ended in "…".
            const auto* fitting = qobject_cast<const platform::ui::FittingLabel*>(label);
            const QString shown = fitting ? fitting->shownText() : shownTextOf(label);
            const QFontMetrics metrics(fitting ? fitting->shownFont() : label->font());
            const bool longText = label->wordWrap() || shown.contains('\n');
            const Match match = matchOf(shown, text, longText);
            if (match == Match::None) continue;
            Sighting s{label, {}, {}, int(match)};
            const int m = label->margin();
            const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
            int flags = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
            if (label->wordWrap()) flags |= Qt::TextWordWrap;
            QRect need = isRichText(label) ? room : metrics.boundingRect(room, flags, shown);
            if (need.width() > room.width() + 1 || need.height() > room.height() + 2)
                s.fault = QStringLiteral("cut: the text needs %1x%2, the label has %3x%4")
                              .arg(need.width())
                              .arg(need.height())
                              .arg(room.width())
                              .arg(room.height());
            s.drawn = (need & label->rect()).translated(label->mapTo(window_, QPoint(0, 0)));
            judgeInSight(s);
            const QString original = label->text();
            paintedText(
                s, [&] { label->setText(QString()); }, [&] { label->setText(original); });
            found.append(s);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const QString shown = button->text();
            const Match match = matchOf(shown, text, false);
            if (match == Match::None) continue;
            Sighting s{button, {}, {}, int(match)};
            QRect room = button->contentsRect();
            bool beside = !button->icon().isNull();
            if (auto* tool = qobject_cast<QToolButton*>(button)) {
                beside = beside && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
            } else if (qobject_cast<QPushButton*>(button)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = shown;
                option.icon = button->icon();
                option.iconSize = button->iconSize();
                room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            }
            const int need =
                button->fontMetrics().horizontalAdvance(shown) + (beside ? button->iconSize().width() + 4 : 0);
            if (need > room.width() + 1)
                s.fault =
                    QStringLiteral("cut: the text needs %1 points, the button has %2").arg(need).arg(room.width());
            s.drawn = QRect(button->mapTo(window_, QPoint(0, 0)), button->size());
            judgeInSight(s);
            paintedText(
                s, [&] { button->setText(QString()); }, [&] { button->setText(shown); });
            found.append(s);
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            const bool placeholder = field->text().isEmpty();
            const QString shown = placeholder ? field->placeholderText() : field->displayText();
            const Match match = matchOf(shown, text, false);
            if (match == Match::None) continue;
            Sighting s{field, {}, {}, int(match)};
            QStyleOptionFrame option;
            option.initFrom(field);
            option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const QMargins margins = field->textMargins();
            // The field keeps two points free on either side of its text.
            const QRect room =
                field->style()
                    ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                    .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
            const int need = field->fontMetrics().horizontalAdvance(shown);
            if (need > room.width() + 1)
                s.fault = QStringLiteral("cut: the text needs %1 points, the field has %2").arg(need).arg(room.width());
            s.drawn = room.translated(field->mapTo(window_, QPoint(0, 0)));
            judgeInSight(s);
            const QString typed = field->text();
            const int cursor = field->cursorPosition();
            paintedText(
                s,
                [&] {
                    const QSignalBlocker quiet(field);
                    if (placeholder)
                        field->setPlaceholderText(QString());
                    else
                        field->setText(QString());
                },
                [&] {
                    const QSignalBlocker quiet(field);
                    if (placeholder) {
                        field->setPlaceholderText(shown);
                    } else {
                        field->setText(typed);
                        field->setCursorPosition(cursor);
                    }
                });
            found.append(s);
        } else if (auto* box = qobject_cast<QTextEdit*>(widget)) {
            const QTextCursor hit = box->document()->find(text);
            if (hit.isNull()) continue;
            Sighting s{box, {}, {}, int(Match::Within)};
            QTextCursor start = hit, end = hit;
            start.setPosition(hit.selectionStart());
            end.setPosition(hit.selectionEnd());
            const QRect first = box->cursorRect(start), last = box->cursorRect(end);
            const QRect span = first.top() == last.top()
                                   ? QRect(first.topLeft(), last.bottomRight())
                                   : QRect(QPoint(0, first.top()), QPoint(box->viewport()->width() - 1, last.bottom()));
            s.drawn = span.translated(box->viewport()->mapTo(window_, QPoint(0, 0)));
            judgeInSight(s);
            if (s.fault.isEmpty() && !visibleRect(box->viewport()).contains(s.drawn))
                s.fault = "scrolled out of the box's sight";
            paintedRows(s, box->viewport());
            found.append(s);
        } else if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
            QAbstractItemModel* model = list->model();
            if (!model) continue;
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (const auto* parts =
                        dynamic_cast<const platform::ui::RowTexts*>(list->itemDelegateForIndex(index))) {
                    for (const platform::ui::RowTexts::Text& part : parts->rowTexts(index)) {
                        const Match match = matchOf(part.shown, text, false);
                        if (match == Match::None) continue;
                        Sighting s{list, {}, {}, int(match)};
                        const QRect need = QFontMetrics(part.font).boundingRect(part.room, part.alignment, part.shown);
                        if (need.width() > part.room.width() + 1 || need.height() > part.room.height() + 2)
                            s.fault = QStringLiteral("cut: the text needs %1x%2, row %3 gives it %4x%5")
                                          .arg(need.width())
                                          .arg(need.height())
                                          .arg(row)
                                          .arg(part.room.width())
                                          .arg(part.room.height());
                        const QPoint rowOrigin =
                            list->visualRect(index).topLeft() + list->viewport()->mapTo(window_, QPoint(0, 0));
                        s.drawn = (need & part.room).translated(rowOrigin);
                        judgeInSight(s);
                        if (s.fault.isEmpty() && !visibleRect(list->viewport()).contains(s.drawn))
                            s.fault = QStringLiteral("row %1 is out of the list's sight").arg(row);
                        paintedRows(s, list->viewport());
                        found.append(s);
                    }
                    continue;
                }
                const QString shown = index.data(Qt::DisplayRole).toString();
                const Match match = matchOf(shown, text, true);
                if (match == Match::None) continue;
                Sighting s{list, {}, {}, int(match)};
                s.drawn = list->visualRect(index).translated(list->viewport()->mapTo(window_, QPoint(0, 0)));
                judgeInSight(s);
                if (s.fault.isEmpty() && !visibleRect(list->viewport()).contains(s.drawn))
                    s.fault = QStringLiteral("row %1 is out of the list's sight").arg(row);
                paintedRows(s, list->viewport());
                found.append(s);
            }
        }
    }
    return found;
}

ScreenLook::Sighting ScreenLook::bestSighting(const QString& text, QString* why) const {
    QList<Sighting> all = sightings(text);
    // The closest match first: the exact text before a longer one holding it.
    std::stable_sort(all.begin(), all.end(), [](const Sighting& a, const Sighting& b) { return a.match > b.match; });
    for (const Sighting& s : all)
        if (s.fault.isEmpty()) return s;
    if (why) {
        *why = all.isEmpty() ? QStringLiteral("no widget in the window carries \"%1\"").arg(text)
                             : QStringLiteral("\"%1\" is not shown well:").arg(text);
        for (const Sighting& s : all) *why += "\n  " + s.describe();
    }
    return {};
}

::testing::AssertionResult ScreenLook::textShown(const QString& text) const {
    QString why;
    const Sighting s = bestSighting(text, &why);
    if (!s.widget) return ::testing::AssertionFailure() << why.toStdString();
    return ::testing::AssertionSuccess() << text.toStdString() << " shown by " << s.describe().toStdString();
}

::testing::AssertionResult ScreenLook::textShownIn(const QString& text, const QRect& region) const {
    QString why;
    const Sighting s = bestSighting(text, &why);
    if (!s.widget) return ::testing::AssertionFailure() << why.toStdString();
    if (!region.contains(s.drawn))
        return ::testing::AssertionFailure()
               << "\"" << text.toStdString() << "\" is drawn at " << rectText(s.drawn).toStdString() << ", not inside "
               << rectText(region).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScreenLook::noOverlap(const QStringList& texts) const {
    QList<QRect> drawn;
    for (const QString& text : texts) {
        QString why;
        const Sighting s = bestSighting(text, &why);
        if (!s.widget) return ::testing::AssertionFailure() << why.toStdString();
        drawn.append(s.drawn);
    }
    for (int i = 0; i < drawn.size(); ++i)
        for (int j = i + 1; j < drawn.size(); ++j)
            if (drawn[i].intersects(drawn[j]))
                return ::testing::AssertionFailure()
                       << "\"" << texts[i].toStdString() << "\" " << rectText(drawn[i]).toStdString() << " overlaps \""
                       << texts[j].toStdString() << "\" " << rectText(drawn[j]).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScreenLook::widgetsApart(const QList<QWidget*>& widgets) const {
    QList<QRect> seen;
    for (QWidget* widget : widgets) {
        if (!widget || !widget->isVisibleTo(window_))
            return ::testing::AssertionFailure() << "a widget to compare is missing or hidden";
        seen.append(visibleRect(widget));
    }
    for (int i = 0; i < seen.size(); ++i)
        for (int j = i + 1; j < seen.size(); ++j)
            if (seen[i].intersects(seen[j]))
                return ::testing::AssertionFailure()
                       << widgets[i]->metaObject()->className() << " " << rectText(seen[i]).toStdString()
                       << " overlaps " << widgets[j]->metaObject()->className() << " "
                       << rectText(seen[j]).toStdString();
    return ::testing::AssertionSuccess();
}

QRect ScreenLook::whereShown(const QString& text) const {
    return bestSighting(text, nullptr).drawn;
}

QWidget* ScreenLook::widgetShowing(const QString& text) const {
    return bestSighting(text, nullptr).widget;
}

}  // namespace test_support
