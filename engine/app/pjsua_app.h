// The application layer: turns the library into the running engine (no
// console loop, no user dialogue). It plays ring and ringback, follows one
// current call, connects call audio to the sound device and answers incoming
// calls without ever taking them.
#pragma once

#include "engine/app/pjsua_app_common.h"

// Creates and initialises the library, transports, account, tones and the
// command interpreter. 0 on success.
pj_status_t app_init(const pjsua_app_cfg_t* cfg);
// Starts the library and returns at once (wait_quit is ignored).
pj_status_t app_run(pj_bool_t wait_quit);
// Releases everything and clears the configuration record; safe when stopped.
pj_status_t app_destroy(void);
// Stops the ring and ringback tones that the call wanted.
void ring_stop(pjsua_call_id call_id);
