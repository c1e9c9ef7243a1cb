#pragma once
// The calling entry wired as the program wires it, for the screen tests:
// notices and sheets over the key window, the process's settings and
// database, and the in-call screen.
#include "platform/core/UserDefaults.h"
#include "services/db/BrevinDAO.h"
#include "shell/call/CallScreenOpener.h"
#include "shell/call/CallSession.h"
#include "shell/call/Common.h"
#include "shell/call/PadDisplay.h"
#include "shell/call/ScreenCallPresenter.h"

#include <QtGlobal>
#include <functional>

// What the sessions of the call screens screenCalling() opens use: given by
// the test's place for its life (its engine, context and clock). Without it
// no call screen opens.
inline std::function<CallSession::Parts()>& screenSessionParts() {
    static std::function<CallSession::Parts()> parts;
    return parts;
}

inline const Common& screenCalling() {
    static ScreenCallPresenter presenter;
    static const Common common({platform::UserDefaults::standard(), BrevinDAO::sharedInstance(), presenter,
                                [](const QString& number, const QString& name, CallType type) {
                                    if (!screenSessionParts()) {
                                        qWarning("no session parts given to the call screen; call not opened");
                                        return;
                                    }
                                    const CallScreenOpener open(screenSessionParts()());
                                    open(number, name, type);
                                },
                                &PadDisplay::shared});
    return common;
}
