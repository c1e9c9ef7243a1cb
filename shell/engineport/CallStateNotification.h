// The notification that carries a call state: its object is "%d" of the
// engine's state number. The program's observer posts it; the in-call
// screen follows it.
#pragma once

inline constexpr const char* kCallStateNotification = "CALLSTATENOTIFICATION";

// The engine's states of a call's invitation, by the numbers it posts.
enum class CallState {
    Null = 0,
    Calling = 1,
    Incoming = 2,
    Early = 3,  // ringing
    Connecting = 4,
    Confirmed = 5,  // answered
    Disconnected = 6,
};
