#pragma once
// Media glue of the user-agent library: media subsystem (endpoint, codecs,
// conference bridge with the sound device in slot 0), one media transport
// and audio stream per call, SDP offer/answer, and the audio channel update
// that gives each new stream the dialog's Call-ID and the media scramble flag.
//
// A call's media, in order: pjsua_media_channel_init when the call is made;
// pjsua_media_create_offer for an outgoing INVITE and pjsua_media_apply_answer
// on its answer, or pjsua_media_answer_offer for an incoming offer; then
// pjsua_aud_channel_update with the dialog's Call-ID and the library's media
// scramble flag; the media-state handler reads pjsua_call_get_media_status
// and connects pjsua_call_get_conf_port with slot 0 both ways; at the end
// pjsua_media_channel_deinit. Tone players are added with pjsua_conf_add_port.
#include <string>

#include "engine/base/pj_types.h"
#include "engine/codec/pjmedia_endpt.h"
#include "engine/pjsua/pjsua_config_types.h"
#include "engine/media/conference_bridge.h"
#include "engine/media/media_port.h"
#include "engine/media/sound_device.h"

// Calls the glue can hold media for at once (the engine places one).
#define PJSUA_MEDIA_MAX_CALLS 4

enum pjsua_call_media_status {
    PJSUA_CALL_MEDIA_NONE,
    PJSUA_CALL_MEDIA_ACTIVE,
    PJSUA_CALL_MEDIA_LOCAL_HOLD,
    PJSUA_CALL_MEDIA_REMOTE_HOLD,
    PJSUA_CALL_MEDIA_ERROR,
};

// "None", "Active", "Local hold", "Remote hold", "Error".
const char* pjsua_call_media_status_name(pjsua_call_media_status status);

// Creates the media endpoint, registers the audio codecs and builds the
// bridge. rtp_cfg gives the first RTP port and the addresses. The sound
// device comes from factory; empty = PortAudio, or the null device when there
// is no sound card. Without rx_thread, received media waits for
// pjsua_media_poll() (tests drive it).
pj_status_t pjsua_media_subsys_init(const pjsua_media_config* cfg, const pjsua_transport_config* rtp_cfg,
                                    media::SoundDeviceFactory factory = {}, bool rx_thread = true);
pj_status_t pjsua_media_subsys_destroy(void);
pjmedia_endpt* pjsua_get_pjmedia_endpt(void);
media::ConferenceBridge* pjsua_media_get_conf(void);
// Told each time the sound device turns on (1) or off (0); without one the
// glue logs "Turning sound device ON"/"OFF" at level 3.
void pjsua_media_set_snd_dev_callback(void (*cb)(int on));
// Selects the sound card's capture and playback devices by index (-1: the
// system's default) and opens them at once; they close again after the quiet
// time until a call needs them. PJMEDIA_EAUD_INVDEV when the sound system
// has no such device (the null device has none), PJMEDIA_EAUD_SYSERR when it
// will not open them, PJ_EINVALIDOP before the media subsystem started.
pj_status_t pjsua_set_snd_dev(int capture_dev, int playback_dev);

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
// The stream is keyed by the dialog's Call-ID and scrambles its RTP when
// scramble (the library's media scramble flag) is on.
pj_status_t pjsua_aud_channel_update(int call_id, const pj_str_t* dialog_call_id, int scramble);
pjsua_call_media_status pjsua_call_get_media_status(int call_id);
int pjsua_call_get_conf_port(int call_id);
// The call's local RTP port (0 without a channel).
unsigned pjsua_call_get_rtp_port(int call_id);
struct pjmedia_stream* pjsua_call_get_stream(int call_id);
// Handles what has arrived for the call (when rx_thread is off).
int pjsua_media_poll(int call_id, int timeout_ms);
