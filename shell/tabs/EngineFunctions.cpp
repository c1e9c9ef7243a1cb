#include "shell/tabs/EngineFunctions.h"

#include <mutex>

namespace {
std::mutex g_mutex;

EngineFunctions& table() {
    static EngineFunctions functions;
    return functions;
}

EngineFunctions withFallbacks(EngineFunctions f) {
    if (!f.setSipServer) f.setSipServer = [](const char*, int) {};
    if (!f.setSipAccount) f.setSipAccount = [](const char*, const char*) {};
    if (!f.setCallback) f.setCallback = [](PjsuaAppCallback*) {};
    if (!f.startPjsua) f.startPjsua = [] { return -1; };
    if (!f.makeCall) f.makeCall = [](const char*) {};
    if (!f.hangupCall) f.hangupCall = [](int) {};
    if (!f.stopPjsua) f.stopPjsua = [] { return 0; };
    if (!f.newObserver) f.newObserver = [] { return new PjsuaAppCallback; };
    return f;
}
}  // namespace

const EngineFunctions& EngineFunctions::current() {
    std::lock_guard lock(g_mutex);
    if (!table().startPjsua) table() = withFallbacks({});
    return table();
}

void EngineFunctions::install(EngineFunctions functions) {
    std::lock_guard lock(g_mutex);
    table() = withFallbacks(std::move(functions));
}

void EngineFunctions::restoreDefault() {
    install({});
}
