#pragma once
#include <QObject>

namespace platform::ui {

// Told whenever what the window shows changes (root replaced, push, pop,
// modal shown or dismissed, tab switched), so a recorder can take a picture.
class ScreenChangeNotifier : public QObject {
    Q_OBJECT
public:
    static ScreenChangeNotifier& instance();
    void notifyChanged(const QString& what) { emit changed(what); }

signals:
    void changed(const QString& what);
};

}  // namespace platform::ui
