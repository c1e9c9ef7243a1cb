// What the engine interface has stored, for the application's own checks.
#pragma once

#include "engine/app/pjsua_app_common.h"

struct app_callback_stored {
    const char* host;     // 128-byte buffer
    const char* reg_uri;  // 128-byte buffer
    int port;
    const char* user;      // 128-byte buffer
    const char* password;  // 128-byte buffer; never log it
    const char* id_uri;    // 128-byte buffer
};
app_callback_stored app_callback_get_stored(void);

// The configuration hook app_init calls.
void app_on_config_init(pjsua_app_config* cfg);

// "sip:number@host:port" as app_make_call builds it, into a 256-byte buffer.
void app_format_call_uri(const char* number, char* out, unsigned size);
