#include "shell/call/CallEngine.h"

#include <QByteArray>
#include <QDebug>

// Weak, so the screens link without the engine (tests of the screens); the
// program that links the engine gets the real functions.
extern "C" {
void app_make_call(const char* number) __attribute__((weak));
void app_hangup_call(int all) __attribute__((weak));
}

namespace {

CallEngine defaultEngine() {
    CallEngine engine;
    engine.makeCall = [](const QByteArray& number) {
        if (app_make_call)
            app_make_call(number.constData());
        else
            qWarning("no telephony engine linked; call not placed");
    };
    engine.hangupCall = [](int all) {
        if (app_hangup_call) app_hangup_call(all);
    };
    return engine;
}

CallEngine& table() {
    static CallEngine engine = defaultEngine();
    return engine;
}

}  // namespace

const CallEngine& CallEngine::current() { return table(); }

void CallEngine::install(CallEngine engine) {
    const CallEngine fallback = defaultEngine();
    if (!engine.makeCall) engine.makeCall = fallback.makeCall;
    if (!engine.hangupCall) engine.hangupCall = fallback.hangupCall;
    table() = std::move(engine);
}

void CallEngine::restoreDefault() { table() = defaultEngine(); }
