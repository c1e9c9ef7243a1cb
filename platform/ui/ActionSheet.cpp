#include "platform/ui/ActionSheet.h"

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
QList<QPointer<ActionSheet>>& shownSheets() {
    static QList<QPointer<ActionSheet>> sheets;
    return sheets;
}
}  // namespace

ActionSheet::ActionSheet(const QString& title, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles,
                         Handler handler)
    : QWidget(Window::keyWindow()), title_(title), handler_(std::move(handler)) {
    Window::keepAbove(this);
    if (!destructiveButtonTitle.isEmpty()) {
        destructiveIndex_ = static_cast<int>(titles_.size());
        titles_.append(destructiveButtonTitle);
    }
    titles_.append(otherButtonTitles);
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = static_cast<int>(titles_.size());
        titles_.append(cancelButtonTitle);
    }

    setObjectName("actionSheet");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#actionSheet { background: rgba(0,0,0,110); } #sheetTitle { color: #ddd; font-size: 13px; }"
                  " QPushButton { font-size: 16px; background: white; color: #1468c8; border: none;"
                  " border-radius: 6px; padding: 9px; }"
                  " QPushButton#destructive { color: #d01818; } QPushButton#cancel { font-weight: bold; }");
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    if (!title_.isEmpty()) {
        auto* label = new Label(title_, this);
        label->setObjectName("sheetTitle");
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    for (int i = 0; i < titles_.size(); ++i) {
        auto* button = new QPushButton(titles_[i], this);
        if (i == destructiveIndex_) button->setObjectName("destructive");
        if (i == cancelIndex_) button->setObjectName("cancel");
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        layout->addWidget(button);
    }
}

ActionSheet::~ActionSheet() {
    shownSheets().removeAll(this);
}

void ActionSheet::show() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    else resize(320, 480);
    shownSheets().append(this);
    QWidget::show();
    raise();
}

void ActionSheet::clickButtonAtIndex(int index) {
    if (answered_ || index < 0 || index >= titles_.size()) return;
    answered_ = true;
    shownSheets().removeAll(this);
    hide();
    deleteLater();
    if (handler_) handler_(index);
}

QList<ActionSheet*> ActionSheet::visibleSheets() {
    QList<ActionSheet*> list;
    for (const auto& s : shownSheets()) {
        if (s) list.append(s.data());
    }
    return list;
}

}  // namespace platform::ui
