#pragma once
// Media glue of the user-agent library: media subsystem (endpoint, codecs,
// conference bridge with the sound device in slot 0), one media transport
// and audio stream per call, SDP offer/answer, and the audio channel update
// that gives each new stream the dialog's Call-ID and the media scramble flag.
#include <string>

#include "engine/base/pj_types.h"
#include "engine/codec/pjmedia_endpt.h"
#include "engine/media/conference_bridge.h"
#include "engine/media/media_port.h"
#include "engine/media/sound_device.h"

#define PJSUA_MEDIA_MAX_CALLS 4
#define PJSUA_INVALID_ID (-1)

struct pjsua_media_config {
    unsigned clock_rate;          // bridge clock: 16000
    unsigned channel_count;       // 1
    unsigned audio_frame_ptime;   // 20 ms
    unsigned max_media_ports;     // bridge slots
    unsigned snd_rec_latency;     // ms: 100
    unsigned snd_play_latency;    // ms: 140
    int snd_auto_close_time;      // s without a connection before the device closes: 1
    int jb_init;                  // ms, -1 default
    int jb_max;                   // ms, -1 default
    pj_bool_t rx_thread;          // receive on a thread per transport; off: pjsua_media_poll()
};

struct pjsua_media_transport_config {
    unsigned port;                // first RTP port; each call takes the next free even pair
    char bound_addr[46];          // "" = all interfaces
    char public_addr[46];         // address written in SDP; "" = the local interface address
};

enum pjsua_call_media_status {
    PJSUA_CALL_MEDIA_NONE,
    PJSUA_CALL_MEDIA_ACTIVE,
    PJSUA_CALL_MEDIA_LOCAL_HOLD,
    PJSUA_CALL_MEDIA_REMOTE_HOLD,
    PJSUA_CALL_MEDIA_ERROR,
};

void pjsua_media_config_default(pjsua_media_config* cfg);
void pjsua_media_transport_config_default(pjsua_media_transport_config* cfg);
// "None", "Active", "Local hold", "Remote hold", "Error".
const char* pjsua_call_media_status_name(pjsua_call_media_status status);

// Creates the media endpoint, registers the audio codecs and builds the
// bridge. The sound device comes from factory; null = PortAudio, or the null
// device when there is no sound card.
pj_status_t pjsua_media_subsys_init(const pjsua_media_config* cfg, const pjsua_media_transport_config* rtp_cfg,
                                    media::SoundDeviceFactory factory = {});
pj_status_t pjsua_media_subsys_destroy(void);
pjmedia_endpt* pjsua_get_pjmedia_endpt(void);
media::ConferenceBridge* pjsua_media_get_conf(void);
// Told each time the sound device turns on (1) or off (0).
void pjsua_media_set_snd_dev_callback(void (*cb)(int on));

// The library-wide media scramble flag; read when a stream is created.
void pjsua_media_set_scramble(pj_bool_t on);
pj_bool_t pjsua_media_get_scramble(void);

// Conference slots.
pj_status_t pjsua_conf_add_port(media::MediaPort* port, int* p_slot);
pj_status_t pjsua_conf_remove_port(int slot);
pj_status_t pjsua_conf_connect(int source, int sink);
pj_status_t pjsua_conf_disconnect(int source, int sink);

// Per call. channel_init takes the call's RTP/RTCP pair from the pool.
pj_status_t pjsua_media_channel_init(int call_id);
pj_status_t pjsua_media_channel_deinit(int call_id);
// Next offers put the call on hold (sendonly) or take it off.
pj_status_t pjsua_media_set_hold(int call_id, pj_bool_t hold);
pj_status_t pjsua_media_create_offer(int call_id, std::string* sdp);
pj_status_t pjsua_media_answer_offer(int call_id, const char* offer, pj_size_t len, std::string* answer);
pj_status_t pjsua_media_apply_answer(int call_id, const char* answer, pj_size_t len);
// Sets up (or replaces) the call's audio stream from the last negotiation.
pj_status_t pjsua_aud_channel_update(int call_id, const pj_str_t* dialog_call_id);
pjsua_call_media_status pjsua_call_get_media_status(int call_id);
int pjsua_call_get_conf_port(int call_id);
// The call's local RTP port (0 without a channel).
unsigned pjsua_call_get_rtp_port(int call_id);
struct pjmedia_stream* pjsua_call_get_stream(int call_id);
// Handles what has arrived for the call (when rx_thread is off).
int pjsua_media_poll(int call_id, int timeout_ms);
