#include "screens/more/TapCatcher.h"

#include <QEvent>
#include <QWidget>

TapCatcher::TapCatcher(QWidget* target, std::function<void()> onTap) : QObject(target), onTap_(std::move(onTap)) {
    target->installEventFilter(this);
}

bool TapCatcher::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    QMetaObject::invokeMethod(parent(), onTap_, Qt::QueuedConnection);
    return true;
}
