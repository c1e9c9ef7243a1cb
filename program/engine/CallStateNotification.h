// The name of the notification that carries a call state ("%d" of the
// engine's state number as its object). The application's observer posts
// it; the in-call screen follows it.
#pragma once

inline constexpr const char* kCallStateNotification = "CALLSTATENOTIFICATION";
