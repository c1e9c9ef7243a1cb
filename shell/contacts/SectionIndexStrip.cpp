/*
 * Maps heights on a narrow strip to index entries and reports the chosen section. The entries are
 * the search symbol plus one title per section from ContactSectionKey. They share a band centred
 * vertically, at most 13 pixels per entry. entryAt divides that band evenly and choose drops
 * repeats. paintEvent draws into the same band, so taps and drawn titles line up.
 */
#include "shell/contacts/SectionIndexStrip.h"

#include "shell/contacts/ContactSectionKey.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kEntryHeight = 13;
// One entry more than the section count: entry 0 is the search symbol.
constexpr int kEntries = ContactSectionKey::kSectionCount + 1;
const QColor kIndexColour(0x2a, 0x5d, 0x9e);
}  // namespace

SectionIndexStrip::SectionIndexStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("sectionIndex");
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
}

QStringList SectionIndexStrip::titles() {
    QStringList list{QStringLiteral("{search}")};
    for (QChar key : ContactSectionKey::sectionOrder()) list.append(QString(key));
    return list;
}

int SectionIndexStrip::sectionForTitle(int entry) {
    // Entry 0 and out-of-range entries give -1, which sectionChosen then carries for the search
    // symbol.
    if (entry <= 0 || entry >= kEntries) return -1;
    return ContactSectionKey::sectionIndex(titles().at(entry));
}

QRect SectionIndexStrip::entriesRect() const {
    // A widget shorter than all entries need gets a band of its own height, with smaller entries.
    const int height = std::min(this->height(), kEntries * kEntryHeight);
    return {0, (this->height() - height) / 2, width(), height};
}

int SectionIndexStrip::entryAt(int y) const {
    const QRect area = entriesRect();
    if (area.height() <= 0) return -1;
    // Integer scaling: with 28 entries in a 364-pixel band starting at y 10, y 36 gives 26 * 28 /
    // 364 = 2. Heights above or below the band clamp to the first or last entry, so a drag past
    // either end keeps choosing it.
    const int entry = (y - area.top()) * kEntries / area.height();
    return std::clamp(entry, 0, kEntries - 1);
}

void SectionIndexStrip::choose(int y) {
    const int entry = entryAt(y);
    // Emits only when the entry changes, so sliding within one entry signals once.
    if (entry < 0 || entry == lastEntry_) return;
    lastEntry_ = entry;
    emit sectionChosen(sectionForTitle(entry));
}

void SectionIndexStrip::mousePressEvent(QMouseEvent* event) {
    // -2 matches no entry, so a new press always emits, even on the entry chosen last.
    lastEntry_ = -2;
    choose(qRound(event->position().y()));
}

void SectionIndexStrip::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) choose(qRound(event->position().y()));
}

void SectionIndexStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = entriesRect();
    const double step = double(area.height()) / kEntries;
    QFont font = this->font();
    // The font follows the cell height less two pixels, but never goes under 8 pixels.
    font.setPixelSize(std::max(8, int(step) - 2));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kIndexColour);
    const QStringList list = titles();
    for (int i = 0; i < kEntries; ++i) {
        const QRectF cell(0, area.top() + i * step, width(), step);
        if (i == 0) {
            // The search symbol: a small magnifier.
            const double r = std::min(cell.height(), cell.width()) * 0.28;
            const QPointF centre(cell.center().x() - r * 0.3, cell.center().y() - r * 0.3);
            painter.setPen(QPen(kIndexColour, 1.4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, r, r);
            painter.drawLine(centre + QPointF(r * 0.7, r * 0.7), centre + QPointF(r * 1.6, r * 1.6));
            // Puts back the plain pen for the letters after the wider magnifier pen.
            painter.setPen(kIndexColour);
            continue;
        }
        painter.drawText(cell, Qt::AlignCenter, list.at(i));
    }
}
