#include "engine/pjsua/pjsua_call.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/media/null_sound_device.h"
#include "engine/pjsua/pjsua_call_internal.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_uri.h"

static const char* THIS_FILE = "pjsua_call.c";

pjsua_call_data pjsua_calls;

static const char* const kStateNames[] = {"NULL",       "CALLING",   "INCOMING",  "EARLY",
                                          "CONNECTING", "CONFIRMED", "DISCONNCTD"};

void pjsua_call_setting_default(pjsua_call_setting* opt) {
    std::memset(opt, 0, sizeof(*opt));
    opt->aud_cnt = 1;
    opt->vid_cnt = 0;
}

// ---- events ---------------------------------------------------------------

pjsip_event call_event_of(const char* method, int code, const char* reason, bool received, const osip_message_t* msg,
                          pjsip_rx_data* rdata) {
    pjsip_event e;
    e.type = PJSIP_EVENT_TSX_STATE;
    e.method = method;
    e.status_code = code;
    e.reason = reason ? reason : "";
    e.received = received;
    e.rdata = rdata;
    if (msg) {
        osip_body_t* body = nullptr;
        if (osip_message_get_body(msg, 0, &body) >= 0 && body && body->body && body->length > 0) {
            e.has_body = true;
            e.body = body->body;
            e.body_len = static_cast<long>(body->length);
        }
    }
    return e;
}

void call_set_state(CallSlot& call, pjsip_inv_state state, const pjsip_event* e) {
    // Every provisional answer is told, though the state stays early.
    if ((call.state == state && state != PJSIP_INV_STATE_EARLY) || call.state == PJSIP_INV_STATE_DISCONNECTED) return;
    call.state = state;
    if (state == PJSIP_INV_STATE_CONFIRMED) pj_gettickcount(&call.connect_time);
    if (state == PJSIP_INV_STATE_DISCONNECTED) {
        pjsua_media_channel_deinit(call.index);
        call.media_active = false;
    }
    pjsip_event none;
    if (pjsua_var.ua_cfg.cb.on_call_state)
        pjsua_var.ua_cfg.cb.on_call_state(call.index, e ? const_cast<pjsip_event*>(e) : &none);
    if (state == PJSIP_INV_STATE_DISCONNECTED) call_release(call);
}

void call_disconnect(CallSlot& call, int code, const std::string& reason, const pjsip_event* e) {
    call.last_status = code;
    call.last_status_text = reason;
    call_set_state(call, PJSIP_INV_STATE_DISCONNECTED, e);
}

void call_release(CallSlot& call) {
    if (pjsua_var.endpt) pjsua_var.endpt->cancel_timer(&call.cancel_timer);
    const int index = call.index;
    call = CallSlot{};
    call.index = index;
}

// Starts (or restarts) the call's stream after a negotiation and tells the
// media-state handler.
void call_update_media(CallSlot& call) {
    pj_str_t cid = pj_cstr(call.dialog.call_id().c_str());
    const pj_status_t s = pjsua_aud_channel_update(call.index, &cid, pjsua_get_media_scramble());
    if (s != PJ_SUCCESS) PJ_LOG(2, (THIS_FILE, "Call %d: unable to start the audio stream: %d", call.index, s));
    call.media_active = pjsua_call_get_conf_port(call.index) >= 0;
    if (pjsua_var.ua_cfg.cb.on_call_media_state) pjsua_var.ua_cfg.cb.on_call_media_state(call.index);
}

CallSlot* call_find(const std::string& call_id) {
    for (auto& c : pjsua_calls.slots)
        if (c.in_use && c.dialog.call_id() == call_id) return &c;
    return nullptr;
}

CallSlot* call_find_dialog(const osip_message_t* req) {
    for (auto& c : pjsua_calls.slots)
        if (c.in_use && c.dialog.matches(req)) return &c;
    return nullptr;
}

static CallSlot* call_get(pjsua_call_id id) {
    if (id < 0 || id >= PJSUA_MAX_CALLS || !pjsua_calls.slots[id].in_use) return nullptr;
    return &pjsua_calls.slots[id];
}

CallSlot* call_alloc() {
    for (int i = 0; i < PJSUA_MAX_CALLS; ++i) {
        CallSlot& c = pjsua_calls.slots[i];
        if (!c.in_use) {
            call_release(c);
            c.index = i;
            c.in_use = true;
            c.generation = ++pjsua_calls.generation;
            pj_gettickcount(&c.start_time);
            return &c;
        }
    }
    return nullptr;
}

// ---- API ------------------------------------------------------------------

// Where an INVITE to `uri` goes; a name is looked up, so never under the lock.
static bool resolve_call_target(const std::string& uri, sockaddr_in* hop) {
    std::string host;
    int port = 0;
    if (!sip_uri_ok(uri, &host, &port) || host.empty() || port < 0 || port > 65535) return false;
    if (sip_resolve_numeric(host, port, hop)) return true;
    return pjsua_var.endpt->resolver().lookup_now(host, &hop->sin_addr);
}

pj_status_t pjsua_call_make_call(pjsua_acc_id acc_id, const pj_str_t* dst_uri, const pjsua_call_setting* opt,
                                 void* user_data, const pjsua_msg_data*, pjsua_call_id* p_call_id) {
    (void)opt;
    PJ_ASSERT_RETURN(dst_uri != nullptr, PJ_EINVAL);
    if (pjsua_var.endpt == nullptr || pjsua_var.state < PJSUA_STATE_INIT) {
        PJ_LOG(1, (THIS_FILE, "Error making call: library not initialised"));
        return PJ_EINVALIDOP;
    }
    const std::string uri = dst_uri->ptr ? std::string(dst_uri->ptr, static_cast<size_t>(dst_uri->slen)) : "";
    // A host name may keep its lookup waiting for seconds: looked up before
    // the lock, so the worker answers everyone meanwhile.
    sockaddr_in hop{};
    const bool resolved = resolve_call_target(uri, &hop);
    EngineLockGuard guard;
    if (acc_id < 0 || acc_id >= PJSUA_MAX_ACC || !pjsua_var.acc[acc_id].acc) {
        PJ_LOG(1, (THIS_FILE, "Error making call: invalid account %d", acc_id));
        return PJ_EINVAL;
    }
    CallSlot* call = call_alloc();
    if (call == nullptr) {
        PJ_LOG(1, (THIS_FILE, "Error making call: too many calls (%d)", PJ_ETOOMANY));
        return PJ_ETOOMANY;
    }
    call->user_data = user_data;
    const pj_status_t status = call_uac_start(*call, acc_id, uri, resolved ? &hop : nullptr);
    if (status != PJ_SUCCESS) {
        PJ_LOG(1, (THIS_FILE, "Error making call: %d", status));
        pjsua_media_channel_deinit(call->index);
        call_release(*call);
        return status;
    }
    if (p_call_id) *p_call_id = call->index;
    return PJ_SUCCESS;
}

pj_status_t pjsua_call_answer2(pjsua_call_id call_id, const pjsua_call_setting*, unsigned code, const pj_str_t* reason,
                               const pjsua_msg_data*) {
    EngineLockGuard guard;
    CallSlot* call = call_get(call_id);
    PJ_ASSERT_RETURN(call != nullptr, PJ_EINVAL);
    if (call->role != PJSIP_ROLE_UAS || call->state >= PJSIP_INV_STATE_CONNECTING) return PJ_EINVALIDOP;
    PJ_ASSERT_RETURN(code >= 100 && code < 700, PJ_EINVAL);
    const std::string why = reason && reason->ptr ? std::string(reason->ptr, static_cast<size_t>(reason->slen)) : "";
    return call_uas_answer(*call, static_cast<int>(code), why);
}

void pjsua_msg_data_init(pjsua_msg_data* msg_data) {
    if (msg_data) msg_data->hdr_list.clear();
}

pj_status_t pjsua_call_hangup(pjsua_call_id call_id, unsigned code, const pj_str_t* reason,
                              const pjsua_msg_data* msg_data) {
    EngineLockGuard guard;
    CallSlot* call = call_get(call_id);
    PJ_ASSERT_RETURN(call != nullptr, PJ_EINVAL);
    const std::string why = reason && reason->ptr ? std::string(reason->ptr, static_cast<size_t>(reason->slen)) : "";
    // Header lines come from the application: keep them on their line.
    std::vector<std::pair<std::string, std::string>> headers;
    if (msg_data)
        for (const auto& h : msg_data->hdr_list)
            if (h.first.find_first_of(":\r\n") == std::string::npos &&
                h.second.find_first_of("\r\n") == std::string::npos)
                headers.push_back(h);
    return call_end(*call, static_cast<int>(code), why, headers);
}

void pjsua_call_hangup_all(void) {
    EngineLockGuard guard;
    for (int i = 0; i < PJSUA_MAX_CALLS; ++i)
        if (pjsua_calls.slots[i].in_use) pjsua_call_hangup(i, 0, nullptr, nullptr);
}

static pj_str_t put_text(char* buf, size_t size, const std::string& text) {
    std::snprintf(buf, size, "%s", text.c_str());
    return pj_str(buf);
}

pj_status_t pjsua_call_get_info(pjsua_call_id call_id, pjsua_call_info* info) {
    PJ_ASSERT_RETURN(info != nullptr, PJ_EINVAL);
    std::memset(info, 0, sizeof(*info));
    EngineLockGuard guard;
    CallSlot* call = call_get(call_id);
    if (call == nullptr) return PJ_EINVAL;
    info->id = call->index;
    info->role = call->role;
    info->acc_id = call->acc_id;
    info->local_info = put_text(info->buf_[0], sizeof(info->buf_[0]), call->dialog.local_uri());
    info->remote_info = put_text(info->buf_[1], sizeof(info->buf_[1]), call->dialog.remote_uri());
    info->call_id = put_text(info->buf_[2], sizeof(info->buf_[2]), call->dialog.call_id());
    info->last_status_text = put_text(info->buf_[3], sizeof(info->buf_[3]), call->last_status_text);
    info->local_contact = pj_str(nullptr);
    info->remote_contact = pj_str(nullptr);
    info->state = call->state;
    info->state_text = pj_cstr(kStateNames[call->state]);
    info->last_status = call->last_status;
    info->media_status = pjsua_call_get_media_status(call->index);
    info->conf_slot = pjsua_call_get_conf_port(call->index);
    pj_time_val now;
    pj_gettickcount(&now);
    info->total_duration_sec = now.sec - call->start_time.sec;
    if (call->state == PJSIP_INV_STATE_CONFIRMED) info->connect_duration_sec = now.sec - call->connect_time.sec;
    return PJ_SUCCESS;
}

pj_bool_t pjsua_call_is_active(pjsua_call_id call_id) {
    EngineLockGuard guard;
    CallSlot* call = call_get(call_id);
    return call && call->state != PJSIP_INV_STATE_DISCONNECTED ? PJ_TRUE : PJ_FALSE;
}

unsigned pjsua_call_get_count(void) {
    EngineLockGuard guard;
    unsigned n = 0;
    for (const auto& c : pjsua_calls.slots) n += c.in_use ? 1 : 0;
    return n;
}

unsigned pjsua_call_get_max_count(void) {
    return PJSUA_MAX_CALLS;
}

void* pjsua_call_get_user_data(pjsua_call_id call_id) {
    EngineLockGuard guard;
    CallSlot* call = call_get(call_id);
    return call ? call->user_data : nullptr;
}

pj_status_t pjsua_call_dump(pjsua_call_id call_id, pj_bool_t with_media, char* buffer, unsigned maxlen,
                            const char* indent) {
    PJ_ASSERT_RETURN(buffer && maxlen > 0, PJ_EINVAL);
    pjsua_call_info info;
    if (pjsua_call_get_info(call_id, &info) != PJ_SUCCESS) {
        buffer[0] = '\0';
        return PJ_EINVAL;
    }
    std::snprintf(buffer, maxlen, "%s[%s] %s\n%s  To: %s\n%s  Call time: %lds, media: %s", indent ? indent : "",
                  info.state_text.ptr, info.role == PJSIP_ROLE_UAC ? "outgoing" : "incoming", indent ? indent : "",
                  info.remote_info.ptr, indent ? indent : "", info.total_duration_sec,
                  with_media ? pjsua_call_media_status_name(info.media_status) : "-");
    return PJ_SUCCESS;
}

// ---- media subsystem --------------------------------------------------------

void pjsua_set_sound_device_factory(media::SoundDeviceFactory factory) {
    pjsua_calls.snd_factory = std::move(factory);
}

pj_status_t pjsua_set_null_snd_dev(void) {
    pjsua_calls.snd_factory = [] { return std::unique_ptr<media::SoundDevice>(new media::NullSoundDevice()); };
    return PJ_SUCCESS;
}

pj_status_t pjsua_call_subsys_init(void) {
    for (int i = 0; i < PJSUA_MAX_CALLS; ++i) {
        call_release(pjsua_calls.slots[i]);
        pjsua_calls.slots[i].index = i;
    }
    pjsua_calls.module = std::make_unique<pjsip_module>();
    pjsua_calls.module->name = "mod-pjsua-call";
    pjsua_calls.module->priority = PJSIP_MOD_PRIORITY_DIALOG_USAGE;
    pjsua_calls.module->on_rx_request = &call_on_rx_request;
    pjsua_calls.module->on_rx_response = &call_on_rx_response;
    return pjsua_var.endpt->register_module(pjsua_calls.module.get());
}

static void snd_dev_operation(int on) {
    if (auto cb = pjsua_var.ua_cfg.cb.on_snd_dev_operation) cb(on);
}

pj_status_t pjsua_call_subsys_start(const pjsua_transport_config* rtp_cfg) {
    if (pjsua_calls.media_started) return PJ_SUCCESS;
    pjsua_transport_config rtp;
    pjsua_transport_config_default(&rtp);
    rtp.port = 4000;
    const pjsua_acc_id def = pjsua_var.default_acc;
    if (def >= 0 && def < PJSUA_MAX_ACC && pjsua_var.acc[def].acc) rtp = pjsua_var.acc[def].cfg.rtp_cfg;
    if (rtp_cfg) rtp = *rtp_cfg;
    pjsua_media_config mcfg = pjsua_var.media_cfg;
    if (mcfg.clock_rate == 0) pjsua_media_config_default(&mcfg);
    const pj_status_t s = pjsua_media_subsys_init(&mcfg, &rtp, pjsua_calls.snd_factory);
    if (s != PJ_SUCCESS) {
        PJ_LOG(1, (THIS_FILE, "Unable to start the media subsystem: %d", s));
        return s;
    }
    pjsua_media_set_snd_dev_callback(pjsua_var.ua_cfg.cb.on_snd_dev_operation ? &snd_dev_operation : nullptr);
    pjsua_calls.media_started = true;
    return PJ_SUCCESS;
}

void pjsua_call_subsys_destroy(void) {
    if (pjsua_var.endpt) {
        EngineLockGuard guard;
        pjsua_call_hangup_all();
        // Whatever waits for an answer ends here: no worker will hear it.
        for (auto& c : pjsua_calls.slots)
            if (c.in_use) call_disconnect(c, c.last_status ? c.last_status : 487, "Request Terminated", nullptr);
        if (pjsua_calls.module) pjsua_var.endpt->unregister_module(pjsua_calls.module.get());
    }
    pjsua_calls.module.reset();
    if (pjsua_calls.media_started) pjsua_media_subsys_destroy();
    pjsua_calls.media_started = false;
}
