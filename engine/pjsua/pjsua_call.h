// Calls of the library: one INVITE session per call slot (the engine has
// one), outgoing and incoming, with the call's media set up through the
// media glue. Every function takes the endpoint lock; the callbacks of the
// library's table run under it, on the calling thread for what an API call
// causes and on the SIP worker for what arrives from the network.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/pjsua/pjsua_config_types.h"
#include "engine/pjsua/pjsua_media.h"
#include "engine/media/sound_device.h"
#include "engine/pjsua/pjsua.h"

struct pjsip_rx_data;

enum pjsip_inv_state {
    PJSIP_INV_STATE_NULL = 0,
    PJSIP_INV_STATE_CALLING = 1,
    PJSIP_INV_STATE_INCOMING = 2,
    PJSIP_INV_STATE_EARLY = 3,
    PJSIP_INV_STATE_CONNECTING = 4,
    PJSIP_INV_STATE_CONFIRMED = 5,
    PJSIP_INV_STATE_DISCONNECTED = 6,
};

enum pjsip_role_e { PJSIP_ROLE_UAC = 0, PJSIP_ROLE_UAS = 1 };

enum pjsip_event_id_e {
    PJSIP_EVENT_UNKNOWN = 0,
    PJSIP_EVENT_TIMER,
    PJSIP_EVENT_TX_MSG,
    PJSIP_EVENT_RX_MSG,
    PJSIP_EVENT_TRANSPORT_ERROR,
    PJSIP_EVENT_TSX_STATE,
    PJSIP_EVENT_USER,
};

// What moved a call: for a transaction event the message that was received
// or sent (status code and reason for a response, method for a request).
// Valid during the callback only.
struct pjsip_event {
    pjsip_event_id_e type = PJSIP_EVENT_UNKNOWN;
    bool received = false;    // the message came from the peer
    const char* method = "";  // method of the transaction
    int status_code = 0;      // response code; 0 for a request
    const char* reason = "";
    bool has_body = false;
    const char* content_type = "";  // "type/subtype" of the body
    const char* body = "";
    long body_len = 0;
    pjsip_rx_data* rdata = nullptr;  // the received message, if any
    // An incoming request that the handler may answer: set a final code here.
    int* answer_code = nullptr;
};

// A redirection target as the redirection callback sees it.
struct pjsip_uri {
    const char* text;
};

// Per-call options.
struct pjsua_call_setting {
    unsigned flag;
    unsigned req_keyframe_method;
    unsigned aud_cnt;
    unsigned vid_cnt;
};
void pjsua_call_setting_default(pjsua_call_setting* opt);

// Extra header lines of a request or answer (name, value).
struct pjsua_msg_data {
    std::vector<std::pair<std::string, std::string>> hdr_list;
};
void pjsua_msg_data_init(pjsua_msg_data* msg_data);

struct pjsua_call_info {
    pjsua_call_id id;
    pjsip_role_e role;
    pjsua_acc_id acc_id;
    pj_str_t local_info;  // our URI
    pj_str_t local_contact;
    pj_str_t remote_info;  // the peer's URI
    pj_str_t remote_contact;
    pj_str_t call_id;  // the dialog's Call-ID
    pjsip_inv_state state;
    pj_str_t state_text;
    int last_status;  // last SIP status of the call
    pj_str_t last_status_text;
    pjsua_call_media_status media_status;
    int conf_slot;  // -1 without a stream
    long connect_duration_sec;
    long total_duration_sec;
    char buf_[4][128];  // storage of the texts above
};

// Calls a SIP URI through an account. A second call while one exists is
// refused (PJ_ETOOMANY, "Error making call").
pj_status_t pjsua_call_make_call(pjsua_acc_id acc_id, const pj_str_t* dst_uri, const pjsua_call_setting* opt,
                                 void* user_data, const pjsua_msg_data* msg_data, pjsua_call_id* p_call_id);
// Answers an incoming call: 1xx keeps it ringing (sent without SDP, so no
// media flows to a caller nobody answered), 2xx takes it, 3xx-6xx rejects.
pj_status_t pjsua_call_answer2(pjsua_call_id call_id, const pjsua_call_setting* opt, unsigned code,
                               const pj_str_t* reason, const pjsua_msg_data* msg_data);
// code 0: the fitting way to end the call in its state (CANCEL, 603 or BYE).
pj_status_t pjsua_call_hangup(pjsua_call_id call_id, unsigned code, const pj_str_t* reason,
                              const pjsua_msg_data* msg_data);
void pjsua_call_hangup_all(void);
pj_status_t pjsua_call_get_info(pjsua_call_id call_id, pjsua_call_info* info);
pj_bool_t pjsua_call_is_active(pjsua_call_id call_id);
unsigned pjsua_call_get_count(void);
unsigned pjsua_call_get_max_count(void);
pj_status_t pjsua_call_dump(pjsua_call_id call_id, pj_bool_t with_media, char* buffer, unsigned maxlen,
                            const char* indent);
void* pjsua_call_get_user_data(pjsua_call_id call_id);

// The sound device the next media start uses (tests give the test device);
// empty: the system's device.
void pjsua_set_sound_device_factory(media::SoundDeviceFactory factory);
// Use no sound device at all (option "null-audio").
pj_status_t pjsua_set_null_snd_dev(void);

// Hooks of the library core.
pj_status_t pjsua_call_subsys_init(void);  // at init: the call module
// At start: the media subsystem, its RTP ports from rtp_cfg, else from the
// default account. The application layer starts it early for its tones.
pj_status_t pjsua_call_subsys_start(const pjsua_transport_config* rtp_cfg = nullptr);
void pjsua_call_subsys_destroy(void);  // at destroy: calls and media
