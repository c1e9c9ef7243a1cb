#pragma once
#include "engine/app/pjsua_app_callback.h"

#include <functional>

// The engine operations the main tab screen uses, as a table: the program
// installs the engine's own functions, screen tests a recording fake.
// Without an installed table every operation does nothing (and a start
// reports failure), so the screens run without an engine linked in.
struct EngineFunctions {
    std::function<void(const char* host, int port)> setSipServer;
    std::function<void(const char* user, const char* password)> setSipAccount;
    std::function<void(PjsuaAppCallback* callback)> setCallback;
    std::function<int()> startPjsua;
    std::function<void(const char* number)> makeCall;
    std::function<void(int all)> hangupCall;
    std::function<int()> stopPjsua;
    // The application's observer; created once per complete account, never freed.
    std::function<PjsuaAppCallback*()> newObserver;

    static const EngineFunctions& current();
    // Replaces the table; empty entries do nothing.
    static void install(EngineFunctions functions);
    static void restoreDefault();
};
