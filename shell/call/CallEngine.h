#pragma once
#include <QString>
#include <functional>

// The two engine operations the calling screens use. The real engine's
// functions are the default; tests install a recording table instead.
struct CallEngine {
    std::function<void(const QByteArray& number)> makeCall;
    std::function<void(int all)> hangupCall;

    static const CallEngine& current();
    // Replaces the table; an empty function falls back to the engine's own.
    static void install(CallEngine engine);
    static void restoreDefault();
};
