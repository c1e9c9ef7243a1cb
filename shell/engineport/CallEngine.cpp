#include "shell/engineport/CallEngine.h"

#include <QtGlobal>
#include <mutex>

namespace {

std::mutex g_mutex;

CallEngine withFallbacks(CallEngine e) {
    if (!e.setSipServer) e.setSipServer = [](const char*, int) {};
    if (!e.setSipAccount) e.setSipAccount = [](const char*, const char*) {};
    if (!e.setNewObserver) e.setNewObserver = [] {};
    if (!e.startPjsua) e.startPjsua = [] { return -1; };
    if (!e.makeCall) e.makeCall = [](const char*) { qWarning("no telephony engine installed; call not placed"); };
    if (!e.hangupCall) e.hangupCall = [](HangupScope) {};
    if (!e.stopPjsua) e.stopPjsua = [] { return 0; };
    return e;
}

CallEngine& table() {
    static CallEngine engine = withFallbacks({});
    return engine;
}

}  // namespace

CallEngine CallEngine::current() {
    std::lock_guard lock(g_mutex);
    return table();
}

void CallEngine::install(CallEngine engine) {
    std::lock_guard lock(g_mutex);
    table() = withFallbacks(std::move(engine));
}

void CallEngine::restoreDefault() {
    install({});
}
