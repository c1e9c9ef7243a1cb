#pragma once
#include "shell/call/CallSession.h"
#include "shell/call/CallType.h"

#include <QString>

// Opens the in-call screen of a checked number: composes the dialled number
// with the session's settings, builds the session with the parts it was
// given and presents the screen from the main tab screen. Whoever builds the
// calling entry gives it one as its way to open screens.
class CallScreenOpener {
public:
    explicit CallScreenOpener(CallSession::Parts parts);

    void operator()(const QString& number, const QString& name, CallType type) const;

private:
    CallSession::Parts parts_;
};
