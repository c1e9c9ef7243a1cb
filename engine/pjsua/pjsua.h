// The library layer the application layer drives: create, init, start and
// destroy; the transport table (with the scrambling switch); accounts with
// registration. Calls are added on top of the same core.
#pragma once

#include "engine/pjsua/pjsua_callback.h"
#include "engine/pjsua/pjsua_config_types.h"
#include "engine/sip/sip_name_resolver.h"

class SipEndpoint;
struct pjsip_module;

typedef int pjsua_transport_id;

#define PJSUA_MAX_TRANSPORTS 8

enum pjsip_transport_type_e {
    PJSIP_TRANSPORT_UNSPECIFIED = 0,
    PJSIP_TRANSPORT_UDP = 1,
    PJSIP_TRANSPORT_TCP = 2,
};

enum pjsip_transport_state_e {
    PJSIP_TP_STATE_CONNECTED = 0,
    PJSIP_TP_STATE_DISCONNECTED = 1,
};

// What the transport-state callback is shown of a transport: its kind and
// the remote end of the connection. Valid during the callback only.
struct pjsip_transport {
    pjsip_transport_type_e type;
    pj_str_t type_name;
    struct {
        pj_str_t host;
        int port;
    } remote_name;
    char host_buf_[48];
};

struct pjsip_transport_state_info {
    pj_status_t status;  // 0 when connected, else why the connection ended
    void* ext_info;
    void* user_data;
};

enum pjsua_state {
    PJSUA_STATE_NULL = 0,
    PJSUA_STATE_CREATED,
    PJSUA_STATE_INIT,
    PJSUA_STATE_STARTING,
    PJSUA_STATE_RUNNING,
    PJSUA_STATE_CLOSING,
};

struct pjsua_acc_info {
    pjsua_acc_id id;
    pj_bool_t is_default;
    pj_str_t acc_uri;
    pj_bool_t has_registration;
    int expires;  // seconds granted; -1 when not registered
    int status;   // last SIP status of the registration
    pj_status_t reg_last_err;
    pj_str_t status_text;
    pj_bool_t online_status;
    pj_str_t online_status_text;
    char buf_[160];  // storage of the texts above
};

struct pjsua_transport_info {
    pjsua_transport_id id;
    pjsip_transport_type_e type;
    pj_str_t type_name;
    pj_str_t local_name_host;
    int local_name_port;
    char buf_[64];
};

// The host-name lookup every endpoint created from now on uses (tests hold
// one open); empty: the system's resolver.
void pjsua_set_name_lookup(SipNameLookup lookup);
pj_status_t pjsua_create(void);
pj_status_t pjsua_init(const pjsua_config* ua_cfg, const pjsua_logging_config* log_cfg,
                       const pjsua_media_config* media_cfg);
pj_status_t pjsua_start(void);
// Hangs up, unregisters every account, stops the worker and releases all.
// Safe to call when nothing was created (returns PJ_SUCCESS).
pj_status_t pjsua_destroy(void);
pjsua_state pjsua_get_state(void);
SipEndpoint* pjsua_get_pjsip_endpt(void);
pj_status_t pjsip_endpt_register_module(SipEndpoint* endpt, pjsip_module* mod);
pj_status_t pjsip_endpt_unregister_module(SipEndpoint* endpt, pjsip_module* mod);

pj_status_t pjsua_transport_create(pjsip_transport_type_e type, const pjsua_transport_config* cfg,
                                   pjsua_transport_id* p_id);
pj_status_t pjsua_transport_get_info(pjsua_transport_id id, pjsua_transport_info* info);
// Switches the UDP transport in slot `id` to the scrambled form with the SIP
// user `phone` and the RC4 key `password`, and stores on/off as the media
// scramble flag. Breaking the slot rules is a programming error (assertion).
pj_status_t pjsua_transport_set_rf4(pjsua_transport_id id, int on, const char* phone, const char* password);
// The media scramble flag the audio channel set-up reads for every call.
int pjsua_get_media_scramble(void);

pj_status_t pjsua_acc_add(const pjsua_acc_config* cfg, pj_bool_t is_default, pjsua_acc_id* p_acc_id);
pj_status_t pjsua_acc_add_local(pjsua_transport_id tid, pj_bool_t is_default, pjsua_acc_id* p_acc_id);
pj_status_t pjsua_acc_del(pjsua_acc_id acc_id);
pj_bool_t pjsua_acc_is_valid(pjsua_acc_id acc_id);
unsigned pjsua_acc_get_count(void);
pjsua_acc_id pjsua_acc_get_default(void);
pj_status_t pjsua_acc_set_default(pjsua_acc_id acc_id);
// Copies the account's configuration; its texts stay valid while the
// account exists and is not modified.
pj_status_t pjsua_acc_get_config(pjsua_acc_id acc_id, pjsua_acc_config* cfg);
// Takes the parts of cfg that a running account can change (media settings).
pj_status_t pjsua_acc_modify(pjsua_acc_id acc_id, const pjsua_acc_config* cfg);
pj_status_t pjsua_acc_get_info(pjsua_acc_id acc_id, pjsua_acc_info* info);
pj_status_t pjsua_acc_set_online_status(pjsua_acc_id acc_id, pj_bool_t is_online);
pj_status_t pjsua_acc_set_transport(pjsua_acc_id acc_id, pjsua_transport_id tp_id);
pj_status_t pjsua_acc_set_registration(pjsua_acc_id acc_id, pj_bool_t renew);
