// Pieces of the application layer shared by its init and its handlers.
#pragma once

#include "engine/app/pjsua_app.h"
#include "engine/base/pj_timer.h"

// Puts the layer's 20 handlers into the library's callback table.
void app_install_handlers(pjsua_callback& cb);
// Duration limit of a call (option "duration"): hangs the call up.
void app_call_timeout_callback(pj_timer_heap_t* heap, pj_timer_entry* entry);
