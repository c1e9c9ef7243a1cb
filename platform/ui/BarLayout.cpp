#include "platform/ui/BarLayout.h"

#include <QWidget>
#include <algorithm>

namespace platform::ui {

BarLayout::BarLayout(QWidget* bar) : QLayout(bar) {}

BarLayout::~BarLayout() {
    for (QLayoutItem*& part : parts_) delete std::exchange(part, nullptr);
}

QRect BarLayout::titleRect(const QRect& bar, int roomLeft, int roomRight, int titleWidth) {
    const int width = std::clamp(titleWidth, 0, std::max(0, roomRight - roomLeft));
    const int centred = bar.left() + (bar.width() - width) / 2;
    const int x = std::clamp(centred, roomLeft, std::max(roomLeft, roomRight - width));
    return QRect(x, bar.top(), width, bar.height());
}

void BarLayout::addItem(QLayoutItem* item) {
    for (QLayoutItem*& part : parts_) {
        if (!part) {
            part = item;
            invalidate();
            return;
        }
    }
    delete item;  // a bar has three parts only
}

int BarLayout::count() const {
    return int(std::count_if(std::begin(parts_), std::end(parts_), [](QLayoutItem* part) { return part; }));
}

QLayoutItem* BarLayout::itemAt(int index) const {
    for (QLayoutItem* part : parts_)
        if (part && index-- == 0) return part;
    return nullptr;
}

QLayoutItem* BarLayout::takeAt(int index) {
    for (QLayoutItem*& part : parts_)
        if (part && index-- == 0) {
            invalidate();
            return std::exchange(part, nullptr);
        }
    return nullptr;
}

QLayoutItem* BarLayout::shown(Part part) const {
    QLayoutItem* item = parts_[part];
    return item && !item->isEmpty() ? item : nullptr;
}

QSize BarLayout::partsSize(bool withTitle) const {
    QSize size;
    for (Part part : {Left, Title, Right}) {
        QLayoutItem* item = shown(part);
        if (!item || (part == Title && !withTitle)) continue;
        size.rwidth() += item->sizeHint().width() + (part == Title ? 0 : kTitleGap);
        size.rheight() = std::max(size.height(), item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return size.grownBy(QMargins(margins.left(), margins.top(), margins.right(), margins.bottom()));
}

QSize BarLayout::sizeHint() const {
    return partsSize(true);
}

QSize BarLayout::minimumSize() const {
    return partsSize(false);  // a title may shrink to nothing
}

void BarLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    int roomLeft = area.left();
    int roomRight = area.right() + 1;
    const auto centredIn = [&](const QSize& hint, int x) {
        const int height = std::min(hint.height(), area.height());
        return QRect(x, area.top() + (area.height() - height) / 2, std::min(hint.width(), area.width()), height);
    };
    if (QLayoutItem* left = shown(Left)) {
        const QRect place = centredIn(left->sizeHint(), area.left());
        left->setGeometry(place);
        roomLeft = place.right() + 1 + kTitleGap;
    }
    if (QLayoutItem* right = shown(Right)) {
        const QSize hint = right->sizeHint();
        const QRect place = centredIn(hint, area.right() + 1 - std::min(hint.width(), area.width()));
        right->setGeometry(place);
        roomRight = place.left() - kTitleGap;
    }
    if (QLayoutItem* title = shown(Title))
        title->setGeometry(titleRect(QRect(rect.left(), area.top(), rect.width(), area.height()), roomLeft, roomRight,
                                     title->sizeHint().width()));
}

}  // namespace platform::ui
