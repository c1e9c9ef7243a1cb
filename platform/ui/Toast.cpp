#include "platform/ui/Toast.h"

#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Window.h"

#include <QDebug>
#include <QLabel>
#include <QMutex>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
QMutex g_mutex;
QStringList& history() {
    static QStringList texts;
    return texts;
}
}  // namespace

Toast::Toast(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName("toast");
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet("#toast { background: rgba(20,20,20,210); border-radius: 8px; } QLabel { color: white; font-size: 14px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);  // replies are shown as typed
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

Toast* Toast::show(const QString& text, QWidget* parent, int milliseconds) {
    {
        QMutexLocker lock(&g_mutex);
        history().append(text);
    }
    qInfo().noquote() << "toast:" << text;
    // On the window rather than the screen's own view, so a toast outlives a
    // screen that goes away at once (the binding screen after "登录成功").
    if (parent && qobject_cast<Window*>(parent->window())) parent = parent->window();
    if (!parent) parent = Window::keyWindow();
    auto* toast = new Toast(text, parent);
    Window::keepAbove(toast);
    // Wraps at the screen's width less a margin, between words where it can.
    toast->setMaximumWidth(parent ? qMax(120, parent->width() - 40) : 280);
    toast->adjustSize();
    if (parent) {
        toast->move((parent->width() - toast->width()) / 2, parent->height() * 2 / 3 - toast->height() / 2);
    }
    toast->QWidget::show();
    toast->raise();
    DelayScheduler::current().after(milliseconds, toast, [toast] { toast->deleteLater(); });
    return toast;
}

QStringList Toast::shownTexts() {
    QMutexLocker lock(&g_mutex);
    return history();
}

void Toast::clearShownTexts() {
    QMutexLocker lock(&g_mutex);
    history().clear();
}

}  // namespace platform::ui
