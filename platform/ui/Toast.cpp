#include "platform/ui/Toast.h"

#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Window.h"
#include "platform/ui/WrappingLabel.h"

#include <QDebug>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
QMutex g_mutex;
QStringList& history() {
    static QStringList texts;
    return texts;
}
QPointer<Toast>& shown() {
    static QPointer<Toast> toast;
    return toast;
}
constexpr int kSideMargin = 14;
}  // namespace

Toast::Toast(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName("toast");
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "#toast { background: rgba(20,20,20,210); border-radius: 8px; } QLabel { color: white; font-size: 14px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSideMargin, 10, kSideMargin, 10);
    // Replies are shown as typed, and a long address breaks where it must.
    auto* label = new WrappingLabel(text, this);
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
    // The one on screen makes way, so two texts are never drawn over each other.
    if (Toast* before = shown()) {
        before->hide();
        before->deleteLater();
    }
    auto* toast = new Toast(text, parent);
    shown() = toast;
    Window::keepAbove(toast);
    // Wraps at the screen's width less a margin, between words where it can,
    // inside a word that does not fit a line.
    const int widest = (parent ? qMax(120, parent->width() - 40) : 280) - 2 * kSideMargin;
    auto* label = toast->findChild<QLabel*>();
    label->setFixedWidth(balancedWidth(label, widest));
    toast->adjustSize();
    if (parent) {
        toast->move((parent->width() - toast->width()) / 2, parent->height() * 2 / 3 - toast->height() / 2);
    }
    toast->QWidget::show();
    toast->raise();
    DelayScheduler::current().after(milliseconds, toast, [toast] { toast->deleteLater(); });
    return toast;
}

Toast* Toast::current() {
    return shown();
}

int Toast::balancedWidth(const QLabel* label, int widest) {
    const_cast<QLabel*>(label)->ensurePolished();
    const QFontMetrics metrics = label->fontMetrics();
    const int oneLine = metrics.boundingRect(QRect(0, 0, widest, 1 << 20), Qt::AlignCenter, label->text()).width();
    if (oneLine <= widest) return qMax(1, oneLine);
    // Lines broken as the toast's label breaks them.
    const auto lineCount = [&](int width) { return WrappingLabel::lines(label->text(), label->font(), width).size(); };
    const auto lines = lineCount(widest);
    int low = widest / 3, high = widest;  // lineCount(high) == lines
    while (low + 1 < high) {
        const int middle = (low + high) / 2;
        if (lineCount(middle) <= lines)
            high = middle;
        else
            low = middle;
    }
    // A few points to spare, so the label's own layout breaks where this one did.
    return qMin(widest, high + 2);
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
