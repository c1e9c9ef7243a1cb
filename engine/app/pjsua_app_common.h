// State the application layer shares with the engine interface: the start
// record, the current call and the layer's call setting.
#pragma once

#include <atomic>

#include "engine/app/app_config.h"
#include "engine/pjsua/pjsua_call.h"

// What the engine interface hands to app_init.
struct pjsua_app_cfg_t {
    int argc;
    char** argv;
    void (*on_started)(pj_status_t status, char* title);
    void (*on_stopped)(pj_bool_t restart, int argc, char** argv);
    // Called after the layer installed its handlers, before the library is
    // initialised: the place to fill in accounts and replace handlers.
    void (*on_config_init)(pjsua_app_config* cfg);
};

// The call the layer follows; -1 when there is none. One word, written by
// the handlers on the SIP worker and read on the main thread.
extern std::atomic<pjsua_call_id> current_call;
// The layer's call setting, shared with the engine interface.
extern pjsua_call_setting call_opt;
