#include "engine/app/pjsua_app.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/app/pjsua_app_cli.h"
#include "engine/app/pjsua_app_internal.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/media/tone_generator_api.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_default_handler.h"
#include "engine/sip/sip_endpoint.h"

static const char* THIS_FILE = "pjsua_app.c";

std::atomic<pjsua_call_id> current_call{PJSUA_INVALID_ID};
pjsua_call_setting call_opt;

namespace {

pjsua_app_cfg_t g_start;
std::string g_uri_to_call;  // a URI given on the command line: app_run calls it
pjsua_transport_id g_transport_id = -1;
app_cli* g_cli = nullptr;
std::unique_ptr<pjsip_module> g_default_handler;
pj_bool_t g_running = PJ_FALSE;

media::ToneGenerator* tone_port(void* p) {
    return static_cast<media::ToneGenerator*>(p);
}

std::string text(const pj_str_t& s) {
    return s.ptr && s.slen > 0 ? std::string(s.ptr, static_cast<size_t>(s.slen)) : std::string();
}

pj_status_t create_tone(const char* name, unsigned count, const pjmedia_tone_desc* tones, void** p_port, int* p_slot) {
    const pjsua_media_config& m = app_config.media_cfg;
    const unsigned spf = m.audio_frame_ptime * m.clock_rate * m.channel_count / 1000;
    media::ToneGenerator* port = nullptr;
    pj_status_t s = pjmedia_tonegen_create2(name, m.clock_rate, m.channel_count, spf, 16, PJMEDIA_TONEGEN_LOOP, &port);
    if (s != PJ_SUCCESS) return s;
    *p_port = port;
    s = pjmedia_tonegen_play(port, count, tones, PJMEDIA_TONEGEN_LOOP);
    if (s != PJ_SUCCESS) return s;
    return pjsua_conf_add_port(port, p_slot);
}

// Steps 1 to 6 of the destroy: everything but the interpreter.
pj_status_t destroy_library() {
    // The worker may be ringing for a call right now: take the slots away
    // under the library's lock, which its handlers run under, then remove
    // the ports outside it.
    int ringback_slot = PJSUA_INVALID_ID;
    int ring_slot = PJSUA_INVALID_ID;
    {
        SipEndpoint* endpt = pjsua_get_pjsip_endpt();
        if (endpt) endpt->lock();
        if (app_config.ringback_port) std::swap(ringback_slot, app_config.ringback_slot);
        if (app_config.ring_port) std::swap(ring_slot, app_config.ring_slot);
        if (endpt) endpt->unlock();
    }
    if (ringback_slot != PJSUA_INVALID_ID) pjsua_conf_remove_port(ringback_slot);
    if (ring_slot != PJSUA_INVALID_ID) pjsua_conf_remove_port(ring_slot);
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

pj_status_t fail_init(pj_status_t status) {
    destroy_library();
    return status;
}

}  // namespace

pj_status_t app_init(const pjsua_app_cfg_t* cfg) {
    PJ_ASSERT_RETURN(cfg != nullptr, PJ_EINVAL);
    g_start = *cfg;
    g_transport_id = -1;
    pj_status_t status = pjsua_create();
    if (status != PJ_SUCCESS) return status;

    pj_str_t uri_arg = pj_str(nullptr);
    status = app_load_config(g_start.argc, g_start.argv, &uri_arg);
    g_uri_to_call = uri_arg.ptr ? std::string(uri_arg.ptr, static_cast<size_t>(uri_arg.slen)) : std::string();
    if (status != PJ_SUCCESS) {
        pjsua_destroy();
        return status;
    }
    app_install_handlers(app_config.cfg.cb);
    if (app_config.capture_lat > 0) app_config.media_cfg.snd_rec_latency = app_config.capture_lat;
    if (app_config.playback_lat) app_config.media_cfg.snd_play_latency = app_config.playback_lat;
    if (g_start.on_config_init) g_start.on_config_init(&app_config);

    status = pjsua_init(&app_config.cfg, &app_config.log_cfg, &app_config.media_cfg);
    if (status != PJ_SUCCESS) return fail_init(status);

    g_default_handler = sip_default_handler_create(pjsua_get_pjsip_endpt());
    g_default_handler->name = "mod-default-handler";
    g_default_handler->priority = SIP_DEFAULT_HANDLER_PRIORITY;
    status = pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), g_default_handler.get());
    if (status != PJ_SUCCESS) return status;

    for (auto& cd : app_config.call_data) {
        cd.timer = pj_timer_entry{};
        cd.timer.id = PJSUA_INVALID_ID;
        cd.timer.cb = &app_call_timeout_callback;
    }
    if (app_config.null_audio) pjsua_set_null_snd_dev();

    pjsua_transport_config tcp_cfg = app_config.udp_cfg;

    // The bridge must exist before the tone players join it.
    if (!app_config.no_tones) {
        status = pjsua_call_subsys_start(&app_config.rtp_cfg);
        if (status != PJ_SUCCESS) return fail_init(status);
        const pjmedia_tone_desc ringback[] = {{440, 480, 2000, 4000, 0, 0}};
        status = create_tone("ringback", 1, ringback, &app_config.ringback_port, &app_config.ringback_slot);
        if (status != PJ_SUCCESS) return fail_init(status);
        const pjmedia_tone_desc ring[] = {
            {800, 640, 200, 100, 0, 0}, {800, 640, 200, 100, 0, 0}, {800, 640, 200, 3000, 0, 0}};
        status = create_tone("ring", 3, ring, &app_config.ring_port, &app_config.ring_slot);
        if (status != PJ_SUCCESS) return fail_init(status);
    }

    // The sound card's devices, when the options name them: opened now, so
    // that a device the machine does not have stops the start here rather
    // than leaving the first call without sound, and before any transport
    // or account exists, so that such a start sends nothing at all.
    if (!app_config.null_audio &&
        (app_config.capture_dev != PJSUA_INVALID_ID || app_config.playback_dev != PJSUA_INVALID_ID)) {
        status = pjsua_call_subsys_start(&app_config.rtp_cfg);  // the bridge (already there with the tones)
        if (status == PJ_SUCCESS) status = pjsua_set_snd_dev(app_config.capture_dev, app_config.playback_dev);
        if (status != PJ_SUCCESS) {
            char reason[80];
            const pj_str_t text = pj_strerror(status, reason, sizeof reason);
            PJ_LOG(1, (THIS_FILE, "Error: unable to open sound device (capture %d, playback %d): %.*s [status=%d]",
                       app_config.capture_dev, app_config.playback_dev, static_cast<int>(text.slen), text.ptr, status));
            return fail_init(status);
        }
    }

    if (!app_config.no_udp) {
        pjsua_acc_id aid = PJSUA_INVALID_ID;
        status = pjsua_transport_create(PJSIP_TRANSPORT_UDP, &app_config.udp_cfg, &g_transport_id);
        if (status != PJ_SUCCESS) return fail_init(status);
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
        if (status != PJ_SUCCESS) return fail_init(status);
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
        if (status != PJ_SUCCESS) return fail_init(status);
        pjsua_acc_set_transport(aid, 0);
        pjsua_acc_set_online_status(pjsua_acc_get_default(), PJ_TRUE);
    }

    if (pjmedia_codec_mgr* mgr =
            pjsua_get_pjmedia_endpt() ? pjmedia_endpt_get_codec_mgr(pjsua_get_pjmedia_endpt()) : nullptr) {
        for (unsigned i = 0; i < app_config.codec_dis_cnt; ++i)
            pjmedia_codec_mgr_set_codec_priority(mgr, &app_config.codec_dis[i], 0);
        for (unsigned i = 0; i < app_config.codec_cnt; ++i)
            pjmedia_codec_mgr_set_codec_priority(mgr, &app_config.codec_arg[i], static_cast<pj_uint8_t>(137 + i));
    }

    pjsua_call_setting_default(&call_opt);
    call_opt.aud_cnt = app_config.aud_cnt;
    call_opt.vid_cnt = app_config.vid.vid_cnt;

    if (app_config.use_cli) return app_cli_create("pjsua_cli", "Pjsua CLI Application", "shutdown", &g_cli);
    return PJ_SUCCESS;
}

pj_status_t app_run(pj_bool_t) {
    const pj_status_t status = pjsua_start();
    if (status != PJ_SUCCESS) return status;
    if (g_start.on_started) {
        char title[] = "Pjsua";
        g_start.on_started(status, title);
    }
    if (!g_uri_to_call.empty()) {
        pj_str_t uri = pj_str(g_uri_to_call.data());
        pjsua_call_make_call(pjsua_acc_get_default(), &uri, &call_opt, nullptr, nullptr, nullptr);
    }
    g_running = PJ_TRUE;
    app_config_set_running(PJ_TRUE);
    return PJ_SUCCESS;
}

pj_status_t app_destroy(void) {
    const pj_status_t status = destroy_library();
    current_call = PJSUA_INVALID_ID;
    if (g_cli) {
        app_cli_destroy(g_cli);
        g_cli = nullptr;
    }
    return status;
}
