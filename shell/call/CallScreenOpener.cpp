#include "shell/call/CallScreenOpener.h"

#include "services/state/ServiceContext.h"
#include "shell/call/CallViewController.h"
#include "shell/call/DialledNumber.h"
#include "shell/call/MainTabScreen.h"

CallScreenOpener::CallScreenOpener(CallSession::Parts parts) : parts_(std::move(parts)) {}

void CallScreenOpener::operator()(const QString& number, const QString& name, CallType type) const {
    const DialledNumber dialled = DialledNumber::compose(number, parts_.context.settings());
    auto* screen = new CallViewController(new CallSession(dialled.number, type, parts_), name);
    if (auto* main = MainTabScreen::current()) {
        main->presentViewController(screen, true);
    } else {
        qWarning("no main screen to present the call on");
        delete screen;
    }
}
