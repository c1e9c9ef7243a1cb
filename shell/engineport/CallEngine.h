#pragma once
#include <functional>

// Which calls a hang-up ends.
enum class HangupScope { CurrentCall, EveryCall };

// The telephony engine as the screens reach it: one table of operations, a
// value handed to each job that uses it. The program fills it with the
// engine's own functions (and the observer it creates); tests fill it with
// recording fakes. An empty entry reaches no engine: a start reports
// failure, a call is not placed (and says so in the log), the rest does
// nothing, so the screens run without an engine linked.
struct CallEngine {
    std::function<void(const char* host, int port)> setSipServer;
    std::function<void(const char* user, const char* password)> setSipAccount;
    // Hands the engine a new observer of the program's making, which lives
    // as long as the process; called once per complete account.
    std::function<void()> setNewObserver;
    std::function<int()> startPjsua;
    std::function<void(const char* number)> makeCall;
    std::function<void(HangupScope scope)> hangupCall;
    std::function<int()> stopPjsua;

    // The table with its empty entries given the engine-less behaviour.
    static CallEngine filled(CallEngine engine);
};
