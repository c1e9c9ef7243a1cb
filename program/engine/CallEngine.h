#pragma once
#include <functional>

class PjsuaAppCallback;

// The telephony engine as every screen reaches it: one table of operations.
// The program's assembly installs the engine's own functions; screen tests
// install recording fakes. Without an installed table nothing reaches an
// engine: a start reports failure, a call is not placed (and says so in the
// log), the rest does nothing, so the screens run without an engine linked.
struct CallEngine {
    std::function<void(const char* host, int port)> setSipServer;
    std::function<void(const char* user, const char* password)> setSipAccount;
    std::function<void(PjsuaAppCallback* callback)> setCallback;
    std::function<int()> startPjsua;
    std::function<void(const char* number)> makeCall;
    std::function<void(int all)> hangupCall;
    std::function<int()> stopPjsua;
    // The application's observer; created once per complete account, never freed.
    std::function<PjsuaAppCallback*()> newObserver;

    // A copy of the table, so an operation may install another table.
    static CallEngine current();
    // Replaces the table; empty entries get the engine-less behaviour.
    static void install(CallEngine engine);
    static void restoreDefault();
};
