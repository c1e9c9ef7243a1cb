#include "platform/ui/ScreenRecorder.h"

#include "platform/ui/DelayScheduler.h"
#include "platform/ui/ScreenChangeNotifier.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QRegularExpression>

namespace platform::ui {

ScreenRecorder::ScreenRecorder(QWidget* window, const QString& folder, QObject* parent)
    : QObject(parent), window_(window), folder_(folder) {
    QDir().mkpath(folder_);
    connect(&ScreenChangeNotifier::instance(), &ScreenChangeNotifier::changed, this, [this](const QString& what) {
        // Let the new screen lay itself out and paint before the picture.
        DelayScheduler::current().after(kSettleMs, this, [this, what] { capture(what); });
    });
}

void ScreenRecorder::capture(const QString& what) {
    QWidget* shown = window_ ? window_.data() : Window::keyWindow();
    if (!shown) return;
    QString name = what;
    name.replace(QRegularExpression("[^A-Za-z0-9_]+"), "-");
    ++count_;
    const QString file = QStringLiteral("%1/%2-%3.png").arg(folder_).arg(count_, 3, 10, QChar('0')).arg(name);
    shown->grab().save(file);
}

}  // namespace platform::ui
