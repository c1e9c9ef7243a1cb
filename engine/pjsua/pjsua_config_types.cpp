#include "engine/pjsua/pjsua_config_types.h"

#include "engine/base/pj_log.h"

#include <cstring>

void pjsua_config_default(pjsua_config* cfg) {
    std::memset(cfg, 0, sizeof(*cfg));
    cfg->max_calls = PJSUA_MAX_CALLS;
    cfg->thread_cnt = 1;
    cfg->force_lr = PJ_TRUE;
    cfg->require_100rel = PJSUA_100REL_NOT_USED;
    cfg->use_timer = PJSUA_SIP_TIMER_OPTIONAL;
    cfg->timer_setting.min_se = 90;
    cfg->timer_setting.sess_expires = 1800;
    cfg->use_srtp = PJMEDIA_SRTP_DISABLED;
    cfg->srtp_secure_signaling = 1;
}

void pjsua_logging_config_default(pjsua_logging_config* cfg) {
    std::memset(cfg, 0, sizeof(*cfg));
    cfg->msg_logging = PJ_TRUE;
    cfg->level = 5;
    cfg->console_level = 4;
    cfg->decor = PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE;
}

void pjsua_media_config_default(pjsua_media_config* cfg) {
    std::memset(cfg, 0, sizeof(*cfg));
    cfg->clock_rate = PJSUA_DEFAULT_CLOCK_RATE;
    cfg->snd_clock_rate = 0;
    cfg->channel_count = 1;
    cfg->audio_frame_ptime = PJSUA_DEFAULT_AUDIO_FRAME_PTIME;
    cfg->max_media_ports = 32;
    cfg->has_ioqueue = PJ_TRUE;
    cfg->thread_cnt = 1;
    cfg->quality = PJSUA_DEFAULT_CODEC_QUALITY;
    cfg->ilbc_mode = 30;
    cfg->ec_tail_len = PJSUA_DEFAULT_EC_TAIL_LEN;
    cfg->snd_rec_latency = PJMEDIA_SND_DEFAULT_REC_LATENCY;
    cfg->snd_play_latency = PJMEDIA_SND_DEFAULT_PLAY_LATENCY;
    cfg->jb_init = cfg->jb_min_pre = cfg->jb_max_pre = cfg->jb_max = -1;
    cfg->ice_max_host_cands = -1;
    cfg->turn_conn_type = PJ_TURN_TP_UDP;
    cfg->snd_auto_close_time = 1;
}

void pjsua_transport_config_default(pjsua_transport_config* cfg) {
    std::memset(cfg, 0, sizeof(*cfg));
}

void pjsua_acc_config_default(pjsua_acc_config* cfg) {
    std::memset(cfg, 0, sizeof(*cfg));
    cfg->reg_timeout = PJSUA_REG_INTERVAL;
    cfg->reg_delay_before_refresh = 5;
    cfg->require_100rel = PJSUA_100REL_NOT_USED;
    cfg->use_timer = PJSUA_SIP_TIMER_OPTIONAL;
    cfg->timer_setting.min_se = 90;
    cfg->timer_setting.sess_expires = 1800;
    cfg->reg_use_proxy = 3;
    cfg->transport_id = PJSUA_INVALID_ID;
    cfg->allow_contact_rewrite = 1;
    cfg->reg_retry_interval = PJSUA_REG_RETRY_INTERVAL;
    cfg->unreg_timeout = 4000;
    cfg->ka_interval = 15;
    cfg->ka_data = pj_cstr("\r\n");
    cfg->use_srtp = PJMEDIA_SRTP_DISABLED;
    cfg->srtp_secure_signaling = 1;
    pjsua_transport_config_default(&cfg->rtp_cfg);
    cfg->ice_cfg.ice_max_host_cands = -1;
    cfg->ice_cfg.ice_aggressive = PJ_TRUE;
    cfg->turn_cfg.turn_conn_type = PJ_TURN_TP_UDP;
    cfg->vid_cap_dev = -1;
    cfg->vid_rend_dev = -2;
}

void pjsua_buddy_config_default(pjsua_buddy_config* cfg) {
    std::memset(cfg, 0, sizeof(*cfg));
}
