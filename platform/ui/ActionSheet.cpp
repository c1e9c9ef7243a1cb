/*
 * An overlay over the key window that dims it and offers a panel with an optional title and choice
 * buttons, with the cancel button set apart below. Button indices run destructive first, then the
 * others, then cancel last, and the handler receives that index. A static list of QPointers tracks
 * the shown sheets. show() adds a sheet; answering it or destroying it removes it. visibleSheets()
 * returns the ones still alive. A sheet answers only once: it hides, schedules its own deletion,
 * then calls the handler.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
// Entries are QPointers, so visibleSheets() can skip any that have been nulled.
QList<QPointer<ActionSheet>>& shownSheets() {
    static QList<QPointer<ActionSheet>> sheets;
    return sheets;
}
}  // namespace

ActionSheet::ActionSheet(const QString& title, const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                         const QStringList& otherButtonTitles, Handler handler)
    : QWidget(Window::keyWindow()), title_(title), handler_(std::move(handler)) {
    Window::keepAbove(this);
    if (!destructiveButtonTitle.isEmpty()) {
        // For example, destructive "Delete", others ["A", "B"] and cancel "Cancel" give indices 0
        // to 3, with destructiveIndex_ 0 and cancelIndex_ 3. Without a destructive title, the
        // others start at 0.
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
    setStyleSheet(
        "#actionSheet { background: rgba(0,0,0,110); }"
        " #sheetPanel { background: rgb(240,240,244); border-radius: 8px; }"
        " #sheetTitle { color: #6d6d72; font-size: 13px; padding: 6px 4px; }"
        " QPushButton { font-size: 16px; background: white; color: #1468c8; border: none;"
        " border-radius: 6px; padding: 9px; }"
        " QPushButton#destructive { color: #d01818; } QPushButton#cancel { font-weight: bold; }");
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    // The title and the choices stand on one light panel, readable over
    // whatever the dimmed screen shows; the cancel button stands apart below.
    auto* panel = new QWidget(this);
    panel->setObjectName("sheetPanel");
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->setSpacing(6);
    if (!title_.isEmpty()) {
        auto* label = new Label(title_, panel);
        label->setObjectName("sheetTitle");
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        panelLayout->addWidget(label);
    }
    QPushButton* cancel = nullptr;
    for (int i = 0; i < titles_.size(); ++i) {
        // The cancel button is parented to the sheet itself, so it sits outside the panel.
        auto* button = new QPushButton(titles_[i], i == cancelIndex_ ? static_cast<QWidget*>(this) : panel);
        if (i == destructiveIndex_) button->setObjectName("destructive");
        if (i == cancelIndex_) button->setObjectName("cancel");
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        if (i == cancelIndex_)
            cancel = button;
        else
            panelLayout->addWidget(button);
    }
    // With no title and only a cancel button, the panel would be empty, so it is dropped rather
    // than shown as a blank box.
    if (panelLayout->count() > 0)
        layout->addWidget(panel);
    else
        delete panel;
    if (cancel) layout->addWidget(cancel);
}

ActionSheet::~ActionSheet() {
    shownSheets().removeAll(this);
}

void ActionSheet::show() {
    // The sheet covers its parent's whole area; without a parent it gets a fixed size.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    else
        resize(320, 480);
    shownSheets().append(this);
    QWidget::show();
    raise();
}

void ActionSheet::clickButtonAtIndex(int index) {
    // Later clicks and out-of-range indices are ignored, so the handler runs at most once.
    if (answered_ || index < 0 || index >= titles_.size()) return;
    answered_ = true;
    shownSheets().removeAll(this);
    hide();
    // deleteLater() is used because this runs inside a button's clicked signal. The handler runs
    // last, after the sheet has left the list, so visibleSheets() called from the handler no
    // longer includes it.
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
