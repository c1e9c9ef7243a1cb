// The application's observer of the engine: registration results become the
// restart flag of GlobalVar, call states the "CALLSTATENOTIFICATION" the
// in-call screen follows. Runs on whichever thread the engine reports on.
#pragma once

#include "engine/app/pjsua_app_callback.h"
#include "shell/engineport/CallStateNotification.h"

class PjsuaAppObserver : public PjsuaAppCallback {
public:
    void onregstate(int status_code, int online_status) override;
    void oncallstate(int state) override;

    // The SIP status of the last registration result any observer heard
    // (0 before the first), for whoever waits for the phone to be reachable.
    static int lastRegistrationStatus();
};
