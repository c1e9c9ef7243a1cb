// The engine's whole interface to the screens: seven plain functions and one
// observer class. The screens never touch the SIP library directly.
//
// All seven functions are called on the main thread. The observer runs on
// the thread on which the library raises an event (the SIP worker for
// network and timer events, the calling thread for state changes that a
// call of this interface causes at once).
#pragma once

#include <cstdio>

// Receives the engine's events. No data members; the slot order of the
// virtual operations below is part of the interface. The slots do nothing
// here; the application's observer (program/observer) turns registration
// results into the restart flag and call states into notifications.
class PjsuaAppCallback {
public:
    virtual ~PjsuaAppCallback() {}
    // Prints the text; the engine never calls it.
    virtual void onlog(const char* text) { std::printf("%s", text); }
    virtual void onreserved3(int) {}
    // Registration result: the last SIP status of the registration and the
    // account's online status.
    virtual void onregstate(int status_code, int online_status) {
        (void)status_code;
        (void)online_status;
    }
    // An incoming call rang here (the calling party's URI text).
    virtual void onincomingcall(const char* remote) { (void)remote; }
    // Call state: 0 null, 1 calling, 2 incoming, 3 early, 4 connecting,
    // 5 confirmed, 6 disconnected.
    virtual void oncallstate(int state) { (void)state; }
    virtual void onreserved7(int) {}
    virtual void onreserved8(int) {}
    // A connection-oriented transport came up (status 0) or went down;
    // remote is "[host:port]".
    virtual void ontransportstate(int status, const char* remote) {
        (void)status;
        (void)remote;
    }
};

extern "C" {
// Stores the host (cut at 127 characters) and the port as given; builds the
// registrar URI "sip:host:port".
void app_set_sip_server(const char* host, int port);
// Stores user and password and the identity "sip:user@host" built on the
// host stored last; set the server first.
void app_set_sip_account(const char* user, const char* password);
// Stores the observer; it is never deleted here.
void app_set_callback(PjsuaAppCallback* callback);
// Starts the engine with the values stored last (a running engine is
// stopped first). 0 on success.
int app_start_pjsua(void);
// Calls "sip:number@host:port" on the stored server. Reports nothing; the
// call's states reach the observer.
void app_make_call(const char* number);
// 1 hangs up every call; any other value the current call. Without a
// current call nothing is hung up.
void app_hangup_call(int all);
// Stops the engine. Safe on a stopped engine. 0 on success.
int app_stop_pjsua(void);
}
