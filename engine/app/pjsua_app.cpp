#include "engine/app/pjsua_app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/pjsua_app_cli.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/media/pjmedia_tonegen.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_default_handler.h"
#include "engine/sip/sip_endpoint.h"

static const char* THIS_FILE = "pjsua_app.c";

std::atomic<pjsua_call_id> current_call{PJSUA_INVALID_ID};
pjsua_call_setting call_opt;

namespace {

pjsua_app_cfg_t g_start;
pjsua_transport_id g_transport_id = -1;
app_cli* g_cli = nullptr;
std::unique_ptr<pjsip_module> g_default_handler;
pj_bool_t g_running = PJ_FALSE;

media::ToneGenerator* tone_port(void* p) { return static_cast<media::ToneGenerator*>(p); }

std::string text(const pj_str_t& s)
{
    return s.ptr && s.slen > 0 ? std::string(s.ptr, static_cast<size_t>(s.slen)) : std::string();
}

void ringback_start(pjsua_call_id call_id)
{
    if (app_config.no_tones || call_id < 0 || call_id >= PJSUA_MAX_CALLS)
        return;
    app_call_data& cd = app_config.call_data[call_id];
    if (cd.ringback_on)
        return;
    cd.ringback_on = PJ_TRUE;
    if (++app_config.ringback_cnt == 1 && app_config.ringback_slot != PJSUA_INVALID_ID)
        pjsua_conf_connect(app_config.ringback_slot, 0);
}

void ring_start(pjsua_call_id call_id)
{
    if (app_config.no_tones || call_id < 0 || call_id >= PJSUA_MAX_CALLS)
        return;
    app_call_data& cd = app_config.call_data[call_id];
    if (cd.ring_on)
        return;
    cd.ring_on = PJ_TRUE;
    if (++app_config.ring_cnt == 1 && app_config.ring_slot != PJSUA_INVALID_ID)
        pjsua_conf_connect(app_config.ring_slot, 0);
}

// The first active call after the current one, then from 0 up to it.
pjsua_call_id find_next_call()
{
    const int max = static_cast<int>(pjsua_call_get_max_count());
    const int current = current_call;
    for (int i = current + 1; i < max; ++i)
        if (pjsua_call_is_active(i))
            return i;
    for (int i = 0; i < current; ++i)
        if (pjsua_call_is_active(i))
            return i;
    return PJSUA_INVALID_ID;
}

void on_call_state(pjsua_call_id call_id, pjsip_event* e)
{
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    if (info.state == PJSIP_INV_STATE_DISCONNECTED) {
        ring_stop(call_id);
        app_call_data& cd = app_config.call_data[call_id];
        if (cd.timer.id != PJSUA_INVALID_ID) {
            if (SipEndpoint* endpt = pjsua_get_pjsip_endpt())
                endpt->cancel_timer(&cd.timer);
            cd.timer.id = PJSUA_INVALID_ID;
        }
        PJ_LOG(3, (THIS_FILE, "Call %d is DISCONNECTED [reason=%d (%s)]", call_id, info.last_status,
                   info.last_status_text.ptr));
        if (call_id == current_call)
            current_call = find_next_call();
        PJ_LOG(5, (THIS_FILE, "Call %d disconnected, dumping media stats..", call_id));
        char dump[512];
        if (pjsua_call_dump(call_id, PJ_TRUE, dump, sizeof dump, "  ") == PJ_SUCCESS)
            PJ_LOG(3, (THIS_FILE, "%s", dump));
        return;
    }
    if (info.state == PJSIP_INV_STATE_CONFIRMED && app_config.duration != APP_NO_LIMIT_DURATION) {
        app_call_data& cd = app_config.call_data[call_id];
        if (SipEndpoint* endpt = pjsua_get_pjsip_endpt()) {
            cd.timer.id = call_id;
            endpt->schedule_timer(&cd.timer, static_cast<long>(app_config.duration) * 1000);
        }
    }
    if (info.state == PJSIP_INV_STATE_EARLY) {
        const int code = e ? e->status_code : 0;
        const char* reason = e && e->reason ? e->reason : "";
        // Ringback only where the peer sends no early media of its own.
        if (info.role == PJSIP_ROLE_UAC && code == 180 && e && !e->has_body
            && info.media_status == PJSUA_CALL_MEDIA_NONE)
            ringback_start(call_id);
        PJ_LOG(3, (THIS_FILE, "Call %d state changed to %s (%d %s)", call_id, info.state_text.ptr, code, reason));
    } else {
        PJ_LOG(3, (THIS_FILE, "Call %d state changed to %s", call_id, info.state_text.ptr));
    }
    if (current_call == PJSUA_INVALID_ID)
        current_call = call_id;
}

void on_incoming_call(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data*)
{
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

void on_call_media_state(pjsua_call_id call_id)
{
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    PJ_LOG(4, (THIS_FILE, "Call %d media %d [type=%s], status is %s", call_id, 0, "audio",
               pjsua_call_media_status_name(info.media_status)));
    ring_stop(call_id);
    if (info.media_status == PJSUA_CALL_MEDIA_ACTIVE || info.media_status == PJSUA_CALL_MEDIA_REMOTE_HOLD) {
        const int slot = pjsua_call_get_conf_port(call_id);
        if (slot >= 0) {
            pjsua_conf_connect(slot, 0);
            pjsua_conf_connect(0, slot);
        }
    }
}

void on_reg_state(pjsua_acc_id acc_id)
{
    pjsua_acc_info info;
    pjsua_acc_get_info(acc_id, &info);
    PJ_LOG(1, (THIS_FILE, "user:%d  status:%d online:%d", acc_id, info.status, info.online_status));
}

void on_call_tsx_state(pjsua_call_id call_id, pjsip_transaction*, pjsip_event* e)
{
    if (!e || std::strcmp(e->method, "INFO") != 0)
        return;
    if (std::strcmp(e->content_type, "application/dtmf-relay") != 0)
        return;
    if (e->received) {
        if (e->answer_code)
            *e->answer_code = 200;
        PJ_LOG(3, (THIS_FILE, "Call %d: incoming INFO:\n%.*s", call_id, static_cast<int>(e->body_len), e->body));
    } else if (e->status_code / 100 == 2) {
        PJ_LOG(4, (THIS_FILE, "Call %d: DTMF sent successfully with INFO", call_id));
    } else if (e->status_code >= 300) {
        PJ_LOG(4, (THIS_FILE, "Call %d: Failed to send DTMF with INFO: %d/%s", call_id, e->status_code, e->reason));
    }
}

void on_dtmf_digit(pjsua_call_id call_id, int digit)
{
    PJ_LOG(3, (THIS_FILE, "Incoming DTMF on call %d: %c", call_id, digit));
}

pjsip_redirect_op_t on_call_redirected(pjsua_call_id call_id, const pjsip_uri* target, const pjsip_event*)
{
    if (app_config.redir_op == PJSIP_REDIRECT_PENDING)
        PJ_LOG(3, (THIS_FILE, "Call %d is being redirected to %s. Press 'Ra' to accept+replace To header, "
                              "'RA' to accept, 'Rr' to reject, or 'Rd' to disconnect.",
                   call_id, target && target->text ? target->text : ""));
    return app_config.redir_op;
}

void on_incoming_subscribe(pjsua_acc_id, pjsua_srv_pres*, pjsua_buddy_id, const pj_str_t*, pjsip_rx_data*,
                           pjsip_status_code*, pj_str_t*, void*)
{
}

void on_buddy_state(pjsua_buddy_id buddy_id)
{
    PJ_LOG(3, (THIS_FILE, "Buddy %d: status changed", buddy_id));
}

void on_buddy_evsub_state(pjsua_buddy_id buddy_id, pjsip_evsub*, pjsip_event*)
{
    PJ_LOG(4, (THIS_FILE, "Buddy %d: subscription state changed", buddy_id));
}

void on_pager(pjsua_call_id, const pj_str_t* from, const pj_str_t*, const pj_str_t*, const pj_str_t* mime,
              const pj_str_t* body)
{
    PJ_LOG(3, (THIS_FILE, "MESSAGE from %s: %s (%s)", text(*from).c_str(), text(*body).c_str(), text(*mime).c_str()));
}

void on_typing(pjsua_call_id, const pj_str_t* from, const pj_str_t*, const pj_str_t*, pj_bool_t is_typing)
{
    PJ_LOG(3, (THIS_FILE, "IM indication: %s %s", text(*from).c_str(), is_typing ? "is typing.." : "has stopped typing"));
}

void on_mwi_info(pjsua_acc_id acc_id, pjsua_mwi_info*)
{
    PJ_LOG(3, (THIS_FILE, "Received MWI for acc %d", acc_id));
}

void on_call_transfer_status(pjsua_call_id call_id, int st_code, const pj_str_t* st_text, pj_bool_t final,
                             pj_bool_t* p_cont)
{
    PJ_LOG(3, (THIS_FILE, "Call %d: transfer status=%d (%s) %s", call_id, st_code, text(*st_text).c_str(),
               final ? "[final]" : ""));
    if (st_code / 100 == 2) {
        PJ_LOG(3, (THIS_FILE, "Call %d: call transferred successfully, disconnecting call", call_id));
        pjsua_call_hangup(call_id, 410, nullptr, nullptr);
        *p_cont = PJ_FALSE;
    }
}

void on_call_replaced(pjsua_call_id old_call_id, pjsua_call_id new_call_id)
{
    pjsua_call_info old_ci, new_ci;
    pjsua_call_get_info(old_call_id, &old_ci);
    pjsua_call_get_info(new_call_id, &new_ci);
    PJ_LOG(3, (THIS_FILE, "Call %d with %s is being replaced by call %d with %s", old_call_id, old_ci.remote_info.ptr,
               new_call_id, new_ci.remote_info.ptr));
}

void on_nat_detect(const pj_stun_nat_detect_result* res)
{
    if (res == nullptr)
        PJ_LOG(1, (THIS_FILE, "NAT detection failed"));
    else
        PJ_LOG(3, (THIS_FILE, "NAT detected"));
}

void on_transport_state(pjsip_transport* tp, pjsip_transport_state state, const pjsip_transport_state_info*)
{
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

void on_ice_transport_error(int index, int, pj_status_t, void*)
{
    PJ_LOG(1, (THIS_FILE, "ICE keep alive failure for transport %d", index));
}

pj_status_t on_snd_dev_operation(int operation)
{
    PJ_LOG(3, (THIS_FILE, "Turning sound device %s", operation ? "ON" : "OFF"));
    return PJ_SUCCESS;
}

void on_call_media_event(pjsua_call_id, unsigned, pjmedia_event*)
{
    PJ_LOG(5, (THIS_FILE, "Event %s", "????"));
}

void call_timeout_callback(pj_timer_heap_t*, pj_timer_entry* entry)
{
    const pjsua_call_id call_id = entry->id;
    entry->id = PJSUA_INVALID_ID;
    if (call_id < 0 || call_id >= PJSUA_MAX_CALLS || !pjsua_call_is_active(call_id)) {
        PJ_LOG(3, (THIS_FILE, "Invalid call ID in timer callback"));
        return;
    }
    PJ_LOG(3, (THIS_FILE, "Duration (%d seconds) has been exceeded for call %d, disconnecting the call",
               app_config.duration, call_id));
    pjsua_call_hangup(call_id, 200, nullptr, nullptr);
}

void install_handlers(pjsua_callback& cb)
{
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

pj_status_t create_tone(const char* name, unsigned count, const pjmedia_tone_desc* tones, void** p_port, int* p_slot)
{
    const pjsua_media_config& m = app_config.media_cfg;
    const unsigned spf = m.audio_frame_ptime * m.clock_rate * m.channel_count / 1000;
    media::ToneGenerator* port = nullptr;
    pj_status_t s = pjmedia_tonegen_create2(name, m.clock_rate, m.channel_count, spf, 16, PJMEDIA_TONEGEN_LOOP, &port);
    if (s != PJ_SUCCESS)
        return s;
    *p_port = port;
    s = pjmedia_tonegen_play(port, count, tones, PJMEDIA_TONEGEN_LOOP);
    if (s != PJ_SUCCESS)
        return s;
    return pjsua_conf_add_port(port, p_slot);
}

// Steps 1 to 6 of the destroy: everything but the interpreter.
pj_status_t destroy_library()
{
    if (app_config.ringback_port && app_config.ringback_slot != PJSUA_INVALID_ID) {
        pjsua_conf_remove_port(app_config.ringback_slot);
        app_config.ringback_slot = PJSUA_INVALID_ID;
    }
    if (app_config.ring_port && app_config.ring_slot != PJSUA_INVALID_ID) {
        pjsua_conf_remove_port(app_config.ring_slot);
        app_config.ring_slot = PJSUA_INVALID_ID;
    }
    const pj_status_t status = pjsua_destroy();
    // The bridge is gone now; the generators can go after it.
    if (app_config.ringback_port) {
        pjmedia_tonegen_destroy(tone_port(app_config.ringback_port));
        app_config.ringback_port = nullptr;
    }
    if (app_config.ring_port) {
        pjmedia_tonegen_destroy(tone_port(app_config.ring_port));
        app_config.ring_port = nullptr;
    }
    g_default_handler.reset();
    const pj_bool_t use_cli = app_config.use_cli;
    const app_cli_cfg cli_cfg = app_config.cli_cfg;
    pj_pool_t* pool = app_config.pool;  // the configuration's own texts pool, reused by the next load
    std::memset(&app_config, 0, sizeof(app_config));
    app_config.pool = pool;
    app_config.ringback_slot = app_config.ring_slot = PJSUA_INVALID_ID;
    if (use_cli) {
        app_config.use_cli = use_cli;
        app_config.cli_cfg = cli_cfg;
    }
    return status;
}

pj_status_t fail_init(pj_status_t status)
{
    destroy_library();
    return status;
}

}  // namespace

void ring_stop(pjsua_call_id call_id)
{
    if (app_config.no_tones || call_id < 0 || call_id >= PJSUA_MAX_CALLS)
        return;
    app_call_data& cd = app_config.call_data[call_id];
    if (cd.ringback_on) {
        cd.ringback_on = PJ_FALSE;
        PJ_ASSERT_ON_FAIL(app_config.ringback_cnt > 0, app_config.ringback_cnt = 1);
        if (--app_config.ringback_cnt == 0 && app_config.ringback_slot != PJSUA_INVALID_ID) {
            pjsua_conf_disconnect(app_config.ringback_slot, 0);
            pjmedia_tonegen_rewind(tone_port(app_config.ringback_port));
        }
    }
    if (cd.ring_on) {
        cd.ring_on = PJ_FALSE;
        PJ_ASSERT_ON_FAIL(app_config.ring_cnt > 0, app_config.ring_cnt = 1);
        if (--app_config.ring_cnt == 0 && app_config.ring_slot != PJSUA_INVALID_ID) {
            pjsua_conf_disconnect(app_config.ring_slot, 0);
            pjmedia_tonegen_rewind(tone_port(app_config.ring_port));
        }
    }
}

pj_status_t app_init(const pjsua_app_cfg_t* cfg)
{
    PJ_ASSERT_RETURN(cfg != nullptr, PJ_EINVAL);
    g_start = *cfg;
    g_transport_id = -1;
    pj_status_t status = pjsua_create();
    if (status != PJ_SUCCESS)
        return status;

    pj_str_t uri_arg = pj_str(nullptr);
    status = app_load_config(g_start.argc, g_start.argv, &uri_arg);
    if (status != PJ_SUCCESS) {
        pjsua_destroy();
        return status;
    }
    install_handlers(app_config.cfg.cb);
    if (app_config.capture_lat > 0)
        app_config.media_cfg.snd_rec_latency = app_config.capture_lat;
    if (app_config.playback_lat)
        app_config.media_cfg.snd_play_latency = app_config.playback_lat;
    if (g_start.on_config_init)
        g_start.on_config_init(&app_config);

    status = pjsua_init(&app_config.cfg, &app_config.log_cfg, &app_config.media_cfg);
    if (status != PJ_SUCCESS)
        return fail_init(status);

    g_default_handler = sip_default_handler_create(pjsua_get_pjsip_endpt());
    g_default_handler->name = "mod-default-handler";
    g_default_handler->priority = SIP_DEFAULT_HANDLER_PRIORITY;
    status = pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), g_default_handler.get());
    if (status != PJ_SUCCESS)
        return status;

    for (auto& cd : app_config.call_data) {
        cd.timer = pj_timer_entry{};
        cd.timer.id = PJSUA_INVALID_ID;
        cd.timer.cb = &call_timeout_callback;
    }
    if (app_config.null_audio)
        pjsua_set_null_snd_dev();

    pjsua_transport_config tcp_cfg = app_config.udp_cfg;

    // The bridge must exist before the tone players join it.
    if (!app_config.no_tones) {
        status = pjsua_call_subsys_start(&app_config.rtp_cfg);
        if (status != PJ_SUCCESS)
            return fail_init(status);
        const pjmedia_tone_desc ringback[] = {{440, 480, 2000, 4000, 0, 0}};
        status = create_tone("ringback", 1, ringback, &app_config.ringback_port, &app_config.ringback_slot);
        if (status != PJ_SUCCESS)
            return fail_init(status);
        const pjmedia_tone_desc ring[] = {{800, 640, 200, 100, 0, 0}, {800, 640, 200, 100, 0, 0},
                                          {800, 640, 200, 3000, 0, 0}};
        status = create_tone("ring", 3, ring, &app_config.ring_port, &app_config.ring_slot);
        if (status != PJ_SUCCESS)
            return fail_init(status);
    }

    if (!app_config.no_udp) {
        pjsua_acc_id aid = PJSUA_INVALID_ID;
        status = pjsua_transport_create(PJSIP_TRANSPORT_UDP, &app_config.udp_cfg, &g_transport_id);
        if (status != PJ_SUCCESS)
            return fail_init(status);
        pjsua_acc_add_local(g_transport_id, PJ_TRUE, &aid);
        pjsua_acc_config acc_cfg;
        if (pjsua_acc_get_config(aid, &acc_cfg) == PJ_SUCCESS) {
            acc_cfg.rtp_cfg = app_config.rtp_cfg;
            pjsua_acc_modify(aid, &acc_cfg);
        }
        pjsua_acc_set_online_status(pjsua_acc_get_default(), PJ_TRUE);
        if (app_config.udp_cfg.port == 0) {
            pjsua_transport_info ti;
            if (pjsua_transport_get_info(g_transport_id, &ti) == PJ_SUCCESS)
                tcp_cfg.port = static_cast<unsigned>(ti.local_name_port);
        }
    }
    if (!app_config.no_tcp) {
        pjsua_acc_id aid = PJSUA_INVALID_ID;
        pjsua_transport_id tid = PJSUA_INVALID_ID;
        status = pjsua_transport_create(PJSIP_TRANSPORT_TCP, &tcp_cfg, &tid);
        if (status != PJ_SUCCESS)
            return fail_init(status);
        pjsua_acc_add_local(tid, PJ_TRUE, &aid);
        pjsua_acc_config acc_cfg;
        if (pjsua_acc_get_config(aid, &acc_cfg) == PJ_SUCCESS) {
            acc_cfg.rtp_cfg = app_config.rtp_cfg;
            pjsua_acc_modify(aid, &acc_cfg);
        }
        pjsua_acc_set_online_status(pjsua_acc_get_default(), PJ_TRUE);
    }
    if (app_config.no_udp && app_config.no_tcp) {
        PJ_LOG(1, (THIS_FILE, "Error: no transport is configured"));
        return fail_init(-1);
    }

    for (unsigned i = 0; i < app_config.acc_cnt; ++i) {
        pjsua_acc_config& acc = app_config.acc_cfg[i];
        acc.rtp_cfg = app_config.rtp_cfg;
        acc.reg_retry_interval = 300;
        acc.reg_first_retry_interval = 60;
        const pjsip_cred_info& cred = acc.cred_info[0];
        const std::string user = text(cred.username);
        const std::string password = text(cred.data);
        pjsua_transport_set_rf4(0, 1, user.c_str(), password.c_str());
        pjsua_acc_id aid = PJSUA_INVALID_ID;
        status = pjsua_acc_add(&acc, PJ_TRUE, &aid);
        if (status != PJ_SUCCESS)
            return fail_init(status);
        pjsua_acc_set_transport(aid, 0);
        pjsua_acc_set_online_status(pjsua_acc_get_default(), PJ_TRUE);
    }

    if (pjmedia_codec_mgr* mgr = pjsua_get_pjmedia_endpt() ? pjmedia_endpt_get_codec_mgr(pjsua_get_pjmedia_endpt())
                                                           : nullptr) {
        for (unsigned i = 0; i < app_config.codec_dis_cnt; ++i)
            pjmedia_codec_mgr_set_codec_priority(mgr, &app_config.codec_dis[i], 0);
        for (unsigned i = 0; i < app_config.codec_cnt; ++i)
            pjmedia_codec_mgr_set_codec_priority(mgr, &app_config.codec_arg[i], static_cast<pj_uint8_t>(137 + i));
    }

    pjsua_call_setting_default(&call_opt);
    call_opt.aud_cnt = app_config.aud_cnt;
    call_opt.vid_cnt = app_config.vid.vid_cnt;

    if (app_config.use_cli)
        return app_cli_create("pjsua_cli", "Pjsua CLI Application", "shutdown", &g_cli);
    return PJ_SUCCESS;
}

pj_status_t app_run(pj_bool_t)
{
    const pj_status_t status = pjsua_start();
    if (status != PJ_SUCCESS)
        return status;
    if (g_start.on_started) {
        char title[] = "Pjsua";
        g_start.on_started(status, title);
    }
    g_running = PJ_TRUE;
    app_config_set_running(PJ_TRUE);
    return PJ_SUCCESS;
}

pj_status_t app_destroy(void)
{
    const pj_status_t status = destroy_library();
    current_call = PJSUA_INVALID_ID;
    if (g_cli) {
        app_cli_destroy(g_cli);
        g_cli = nullptr;
    }
    return status;
}
