// Version of the engine's library layer and a text describing the system,
// both shown in the SIP user agent.
#pragma once

#define PJ_VERSION "2.4"

const char* pj_get_version(void);
// "<machine>-<system>-<release>", e.g. "x86_64-Linux-6.1.0"; computed once.
const char* pj_get_sys_info_text(void);
