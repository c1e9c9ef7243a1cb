#pragma once

// How a call is placed: a SIP call through the engine, or a call-back the
// business server rings both parties for.
enum class CallType { Direct, CallBack };
