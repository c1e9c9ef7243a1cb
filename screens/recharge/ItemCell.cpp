/*
 * A head row with a 24-point icon at the left and a name label that is found again by its "tag"
 * property.
 */
#include "screens/recharge/ItemCell.h"

#include "platform/core/Paths.h"
#include "platform/ui/Label.h"

#include <QLabel>
#include <QPixmap>

ItemCell::ItemCell(QWidget* parent)
    : RechargeTableCell(QStringLiteral("ItemCell"), parent),
      lab_(new platform::ui::Label(this)),
      imageView_(new platform::ui::Label(this)) {
    // The icon sits at y 8 so that a 24-high picture is centred in the 40-high row: (40 - 24) / 2
    // = 8.
    imageView_->setGeometry(12, 8, 24, 24);
    imageView_->setScaledContents(true);
    lab_->setProperty("tag", kNameTag);
    lab_->setGeometry(48, 0, 240, 40);
    lab_->setStyleSheet("font-size: 16px; color: black;");
    auto* line = new QWidget(this);
    line->setObjectName("separator");
    line->setStyleSheet("background: #c8c7cc;");
    line->setGeometry(12, 39, 320, 1);
}

QLabel* ItemCell::viewWithTag(int tag) const {
    for (QLabel* label : findChildren<QLabel*>()) {
        // Labels without a "tag" read as 0, so tag 0 would match the first untagged label.
        if (label->property("tag").toInt() == tag) return label;
    }
    return nullptr;
}

void ItemCell::setImageNamed(const QString& name) {
    // An empty name leaves whatever picture the cell showed before.
    if (name.isEmpty()) return;
    imageView_->setPixmap(QPixmap(platform::Paths::pathForResource(name, QStringLiteral("png"))));
    imageView_->setProperty("imageName", name);
}
