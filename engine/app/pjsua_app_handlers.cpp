// The application layer's handlers of library events: call state with the
// ringback rule, incoming calls answered 180 or 486 (never 200), call media
// to the sound device, registration, and the log-only ones.
#include "engine/app/pjsua_app_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/pj_log.h"
#include "engine/media/tone_generator_api.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_endpoint.h"

// Tag passed as the sender of every log line in this file.
static const char* THIS_FILE = "pjsua_app.c";

namespace {

// Copies a length-counted string into std::string; a null pointer or a length of zero or less
// gives an empty string.
std::string text(const pj_str_t& s) {
    return s.ptr && s.slen > 0 ? std::string(s.ptr, static_cast<size_t>(s.slen)) : std::string();
}

// Counts the calls that want ringback instead of connecting once per call: the tone slot is joined
// to slot 0 only when the count goes from 0 to 1, and ring_stop takes it off when the count
// returns to 0. The per-call flag makes a second start for the same call a no-op, so each call is
// counted once. Does nothing when tones are off or the id is outside 0..PJSUA_MAX_CALLS-1.
void ringback_start(pjsua_call_id call_id) {
    if (app_config.no_tones || call_id < 0 || call_id >= PJSUA_MAX_CALLS) return;
    app_call_data& cd = app_config.call_data[call_id];
    if (cd.ringback_on) return;
    cd.ringback_on = PJ_TRUE;
    if (++app_config.ringback_cnt == 1 && app_config.ringback_slot != PJSUA_INVALID_ID)
        pjsua_conf_connect(app_config.ringback_slot, 0);
}

// Same counting as ringback_start, with the incoming ring tone's own counter, flag and slot.
void ring_start(pjsua_call_id call_id) {
    if (app_config.no_tones || call_id < 0 || call_id >= PJSUA_MAX_CALLS) return;
    app_call_data& cd = app_config.call_data[call_id];
    if (cd.ring_on) return;
    cd.ring_on = PJ_TRUE;
    if (++app_config.ring_cnt == 1 && app_config.ring_slot != PJSUA_INVALID_ID)
        pjsua_conf_connect(app_config.ring_slot, 0);
}

// The first active call after the current one, then from 0 up to it.
pjsua_call_id find_next_call() {
    // Example with max 4, current 1 and calls 0 and 3 active: the first loop tries 2 then 3 and
    // returns 3. With no current call (-1) the first loop covers every id and the second does
    // nothing; the current id itself is never returned.
    const int max = static_cast<int>(pjsua_call_get_max_count());
    const int current = current_call;
    for (int i = current + 1; i < max; ++i)
        if (pjsua_call_is_active(i)) return i;
    for (int i = 0; i < current; ++i)
        if (pjsua_call_is_active(i)) return i;
    return PJSUA_INVALID_ID;
}

// Runs on each state change of a call. A disconnected call releases its tones and its duration
// timer and passes the current-call role on. A confirmed call arms the duration timer when a limit
// is set, and an early 180 may start ringback.
void on_call_state(pjsua_call_id call_id, pjsip_event* e) {
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    if (info.state == PJSIP_INV_STATE_DISCONNECTED) {
        ring_stop(call_id);
        app_call_data& cd = app_config.call_data[call_id];
        // A timer id other than PJSUA_INVALID_ID marks an armed duration timer; cancelling it
        // keeps the timer from firing for a call that has already ended.
        if (cd.timer.id != PJSUA_INVALID_ID) {
            if (SipEndpoint* endpt = pjsua_get_pjsip_endpt()) endpt->cancel_timer(&cd.timer);
            cd.timer.id = PJSUA_INVALID_ID;
        }
        PJ_LOG(3, (THIS_FILE, "Call %d is DISCONNECTED [reason=%d (%s)]", call_id, info.last_status,
                   info.last_status_text.ptr));
        // When the current call ends, the role moves to the next active call found by
        // find_next_call, or to -1 when none is left.
        if (call_id == current_call) current_call = find_next_call();
        PJ_LOG(5, (THIS_FILE, "Call %d disconnected, dumping media stats..", call_id));
        char dump[512];
        if (pjsua_call_dump(call_id, PJ_TRUE, dump, sizeof dump, "  ") == PJ_SUCCESS)
            PJ_LOG(3, (THIS_FILE, "%s", dump));
        // Returning here keeps the last step of the function from making the ended call current
        // again.
        return;
    }
    // Arms the limit once the call is answered; timer.id carries the call id to
    // app_call_timeout_callback. A duration of 30 seconds gives a delay of 30000 ms, multiplied as
    // long.
    if (info.state == PJSIP_INV_STATE_CONFIRMED && app_config.duration != APP_NO_LIMIT_DURATION) {
        app_call_data& cd = app_config.call_data[call_id];
        if (SipEndpoint* endpt = pjsua_get_pjsip_endpt()) {
            cd.timer.id = call_id;
            endpt->schedule_timer(&cd.timer, static_cast<long>(app_config.duration) * 1000);
        }
    }
    if (info.state == PJSIP_INV_STATE_EARLY) {
        // Without an event the code reads as 0, so no ringback starts.
        const int code = e ? e->status_code : 0;
        const char* reason = e && e->reason ? e->reason : "";
        // Ringback only where the peer sends no early media of its own.
        if (info.role == PJSIP_ROLE_UAC && code == 180 && e && !e->has_body &&
            info.media_status == PJSUA_CALL_MEDIA_NONE)
            ringback_start(call_id);
        PJ_LOG(3, (THIS_FILE, "Call %d state changed to %s (%d %s)", call_id, info.state_text.ptr, code, reason));
    } else {
        PJ_LOG(3, (THIS_FILE, "Call %d state changed to %s", call_id, info.state_text.ptr));
    }
    // When there is no current call, the first call seen in any state other than disconnected
    // becomes current.
    if (current_call == PJSUA_INVALID_ID) current_call = call_id;
}

// Never answers 200: on a free line the call becomes current and gets 180, while a call arriving
// during a current one gets 486. The code is also stored in app_config.auto_answer, the ring tone
// starts in both cases, and the answer uses the configured audio and video counts.
void on_incoming_call(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data*) {
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    unsigned code = 180;
    if (current_call != PJSUA_INVALID_ID)
        code = 486;
    else
        current_call = call_id;
    app_config.auto_answer = code;
    ring_start(call_id);
    pjsua_call_setting opt;
    pjsua_call_setting_default(&opt);
    opt.aud_cnt = app_config.aud_cnt;
    opt.vid_cnt = app_config.vid.vid_cnt;
    pjsua_call_answer2(call_id, &opt, code, nullptr, nullptr);
    if (code == 180)
        PJ_LOG(3, (THIS_FILE, "Incoming call for account %d!\nFrom: %s\nTo: %s", acc_id, info.remote_info.ptr,
                   info.local_info.ptr));
}

// Any media change stops this call's ring and ringback tones. With active media or a remote hold,
// the call's bridge slot is joined to slot 0 in both directions, so audio flows each way between
// the call and the sound device.
void on_call_media_state(pjsua_call_id call_id) {
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    PJ_LOG(4, (THIS_FILE, "Call %d media %d [type=%s], status is %s", call_id, 0, "audio",
               pjsua_call_media_status_name(info.media_status)));
    ring_stop(call_id);
    if (info.media_status == PJSUA_CALL_MEDIA_ACTIVE || info.media_status == PJSUA_CALL_MEDIA_REMOTE_HOLD) {
        const int slot = pjsua_call_get_conf_port(call_id);
        // A negative slot means the call has no bridge port, so nothing is connected.
        if (slot >= 0) {
            pjsua_conf_connect(slot, 0);
            pjsua_conf_connect(0, slot);
        }
    }
}

// Only logs the account's registration status and online state, at level 1.
void on_reg_state(pjsua_acc_id acc_id) {
    pjsua_acc_info info;
    pjsua_acc_get_info(acc_id, &info);
    PJ_LOG(1, (THIS_FILE, "user:%d  status:%d online:%d", acc_id, info.status, info.online_status));
}

// Handles only INFO transactions carrying application/dtmf-relay. A received one is answered 200
// through answer_code and its body is logged. For one sent by this side, a 2xx or a final status
// of 300 or higher is logged, and provisional statuses are ignored.
void on_call_tsx_state(pjsua_call_id call_id, pjsip_transaction*, pjsip_event* e) {
    if (!e || std::strcmp(e->method, "INFO") != 0) return;
    if (std::strcmp(e->content_type, "application/dtmf-relay") != 0) return;
    if (e->received) {
        if (e->answer_code) *e->answer_code = 200;
        PJ_LOG(3, (THIS_FILE, "Call %d: incoming INFO:\n%.*s", call_id, static_cast<int>(e->body_len), e->body));
    } else if (e->status_code / 100 == 2) {
        PJ_LOG(4, (THIS_FILE, "Call %d: DTMF sent successfully with INFO", call_id));
    } else if (e->status_code >= 300) {
        PJ_LOG(4, (THIS_FILE, "Call %d: Failed to send DTMF with INFO: %d/%s", call_id, e->status_code, e->reason));
    }
}

void on_dtmf_digit(pjsua_call_id call_id, int digit) {
    PJ_LOG(3, (THIS_FILE, "Incoming DTMF on call %d: %c", call_id, digit));
}

// Returns the configured redirect choice unchanged; the prompt is logged only while that choice is
// pending.
pjsip_redirect_op_t on_call_redirected(pjsua_call_id call_id, const pjsip_uri* target, const pjsip_event*) {
    if (app_config.redir_op == PJSIP_REDIRECT_PENDING)
        PJ_LOG(3, (THIS_FILE,
                   "Call %d is being redirected to %s. Press 'Ra' to accept+replace To header, "
                   "'RA' to accept, 'Rr' to reject, or 'Rd' to disconnect.",
                   call_id, target && target->text ? target->text : ""));
    return app_config.redir_op;
}

// Leaves every output parameter untouched.
void on_incoming_subscribe(pjsua_acc_id, pjsua_srv_pres*, pjsua_buddy_id, const pj_str_t*, pjsip_rx_data*,
                           pjsip_status_code*, pj_str_t*, void*) {}

void on_buddy_state(pjsua_buddy_id buddy_id) {
    PJ_LOG(3, (THIS_FILE, "Buddy %d: status changed", buddy_id));
}

void on_buddy_evsub_state(pjsua_buddy_id buddy_id, pjsip_evsub*, pjsip_event*) {
    PJ_LOG(4, (THIS_FILE, "Buddy %d: subscription state changed", buddy_id));
}

// The strings are length-counted, so text() copies them before they are printed with %s.
void on_pager(pjsua_call_id, const pj_str_t* from, const pj_str_t*, const pj_str_t*, const pj_str_t* mime,
              const pj_str_t* body) {
    PJ_LOG(3, (THIS_FILE, "MESSAGE from %s: %s (%s)", text(*from).c_str(), text(*body).c_str(), text(*mime).c_str()));
}

void on_typing(pjsua_call_id, const pj_str_t* from, const pj_str_t*, const pj_str_t*, pj_bool_t is_typing) {
    PJ_LOG(3,
           (THIS_FILE, "IM indication: %s %s", text(*from).c_str(), is_typing ? "is typing.." : "has stopped typing"));
}

void on_mwi_info(pjsua_acc_id acc_id, pjsua_mwi_info*) {
    PJ_LOG(3, (THIS_FILE, "Received MWI for acc %d", acc_id));
}

// On a 2xx transfer result the original call is hung up with 410 and *p_cont is set false, so no
// further transfer reports are requested. Other statuses are only logged.
void on_call_transfer_status(pjsua_call_id call_id, int st_code, const pj_str_t* st_text, pj_bool_t final,
                             pj_bool_t* p_cont) {
    PJ_LOG(3, (THIS_FILE, "Call %d: transfer status=%d (%s) %s", call_id, st_code, text(*st_text).c_str(),
               final ? "[final]" : ""));
    if (st_code / 100 == 2) {
        PJ_LOG(3, (THIS_FILE, "Call %d: call transferred successfully, disconnecting call", call_id));
        pjsua_call_hangup(call_id, 410, nullptr, nullptr);
        *p_cont = PJ_FALSE;
    }
}

// Logs both calls' remote parties; current_call is not changed here.
void on_call_replaced(pjsua_call_id old_call_id, pjsua_call_id new_call_id) {
    pjsua_call_info old_ci, new_ci;
    pjsua_call_get_info(old_call_id, &old_ci);
    pjsua_call_get_info(new_call_id, &new_ci);
    PJ_LOG(3, (THIS_FILE, "Call %d with %s is being replaced by call %d with %s", old_call_id, old_ci.remote_info.ptr,
               new_call_id, new_ci.remote_info.ptr));
}

void on_nat_detect(const pj_stun_nat_detect_result* res) {
    if (res == nullptr)
        PJ_LOG(1, (THIS_FILE, "NAT detection failed"));
    else
        PJ_LOG(3, (THIS_FILE, "NAT detected"));
}

void on_transport_state(pjsip_transport* tp, pjsip_transport_state state, const pjsip_transport_state_info*) {
    char host_port[128];
    std::snprintf(host_port, sizeof host_port, "[%.*s:%d]", static_cast<int>(tp->remote_name.host.slen),
                  tp->remote_name.host.ptr, tp->remote_name.port);
    if (state == PJSIP_TP_STATE_CONNECTED)
        PJ_LOG(3, (THIS_FILE, "SIP %.*s transport is connected to %s", static_cast<int>(tp->type_name.slen),
                   tp->type_name.ptr, host_port));
    else
        PJ_LOG(1, (THIS_FILE, "SIP %.*s transport is disconnected from %s", static_cast<int>(tp->type_name.slen),
                   tp->type_name.ptr, host_port));
}

void on_ice_transport_error(int index, int, pj_status_t, void*) {
    PJ_LOG(1, (THIS_FILE, "ICE keep alive failure for transport %d", index));
}

// A nonzero operation means on; always returns success.
pj_status_t on_snd_dev_operation(int operation) {
    PJ_LOG(3, (THIS_FILE, "Turning sound device %s", operation ? "ON" : "OFF"));
    return PJ_SUCCESS;
}

void on_call_media_event(pjsua_call_id, unsigned, pjmedia_event*) {
    PJ_LOG(5, (THIS_FILE, "Event %s", "????"));
}

}  // namespace

// Fires when a call's duration limit runs out. The id is cleared first so the timer reads as
// unarmed, and the disconnected branch of on_call_state then skips cancelling it during the
// hang-up. An id outside 0..PJSUA_MAX_CALLS-1, or one whose call has ended, is only logged. The
// hang-up carries a Warning header saying the duration was exceeded.
void app_call_timeout_callback(pj_timer_heap_t*, pj_timer_entry* entry) {
    const pjsua_call_id call_id = entry->id;
    entry->id = PJSUA_INVALID_ID;
    if (call_id < 0 || call_id >= PJSUA_MAX_CALLS || !pjsua_call_is_active(call_id)) {
        PJ_LOG(3, (THIS_FILE, "Invalid call ID in timer callback"));
        return;
    }
    PJ_LOG(3, (THIS_FILE, "Duration (%d seconds) has been exceeded for call %d, disconnecting the call",
               app_config.duration, call_id));
    pjsua_msg_data msg_data;
    pjsua_msg_data_init(&msg_data);
    msg_data.hdr_list.emplace_back("Warning", "399 pjsua \"Call duration exceeded\"");
    pjsua_call_hangup(call_id, 200, nullptr, &msg_data);
}

// Sets 20 handler slots; every other field of cb keeps what the caller put there.
void app_install_handlers(pjsua_callback& cb) {
    cb.on_call_state = &on_call_state;
    cb.on_call_media_state = &on_call_media_state;
    cb.on_incoming_call = &on_incoming_call;
    cb.on_call_tsx_state = &on_call_tsx_state;
    cb.on_dtmf_digit = &on_dtmf_digit;
    cb.on_call_redirected = &on_call_redirected;
    cb.on_reg_state = &on_reg_state;
    cb.on_incoming_subscribe = &on_incoming_subscribe;
    cb.on_buddy_state = &on_buddy_state;
    cb.on_buddy_evsub_state = &on_buddy_evsub_state;
    cb.on_pager = &on_pager;
    cb.on_typing = &on_typing;
    cb.on_call_transfer_status = &on_call_transfer_status;
    cb.on_call_replaced = &on_call_replaced;
    cb.on_nat_detect = &on_nat_detect;
    cb.on_mwi_info = &on_mwi_info;
    cb.on_transport_state = &on_transport_state;
    cb.on_ice_transport_error = &on_ice_transport_error;
    cb.on_snd_dev_operation = &on_snd_dev_operation;
    cb.on_call_media_event = &on_call_media_event;
}

// Undoes ringback_start and ring_start for one call, and the per-call flags make a second stop a
// no-op. A shared tone leaves slot 0 only when the last call using it stops, and its generator is
// rewound so the next start plays from the beginning.
void ring_stop(pjsua_call_id call_id) {
    if (app_config.no_tones || call_id < 0 || call_id >= PJSUA_MAX_CALLS) return;
    app_call_data& cd = app_config.call_data[call_id];
    if (cd.ringback_on) {
        cd.ringback_on = PJ_FALSE;
        // If the count is already zero, it is reset to 1 so the decrement below lands on 0 instead
        // of going negative.
        PJ_ASSERT_ON_FAIL(app_config.ringback_cnt > 0, app_config.ringback_cnt = 1);
        if (--app_config.ringback_cnt == 0 && app_config.ringback_slot != PJSUA_INVALID_ID) {
            pjsua_conf_disconnect(app_config.ringback_slot, 0);
            pjmedia_tonegen_rewind(static_cast<media::ToneGenerator*>(app_config.ringback_port));
        }
    }
    if (cd.ring_on) {
        cd.ring_on = PJ_FALSE;
        PJ_ASSERT_ON_FAIL(app_config.ring_cnt > 0, app_config.ring_cnt = 1);
        if (--app_config.ring_cnt == 0 && app_config.ring_slot != PJSUA_INVALID_ID) {
            pjsua_conf_disconnect(app_config.ring_slot, 0);
            pjmedia_tonegen_rewind(static_cast<media::ToneGenerator*>(app_config.ring_port));
        }
    }
}
