#include "platform/ui/ScreenChangeNotifier.h"

namespace platform::ui {

ScreenChangeNotifier& ScreenChangeNotifier::instance() {
    static ScreenChangeNotifier notifier;
    return notifier;
}

}  // namespace platform::ui
