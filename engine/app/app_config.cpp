#include "engine/app/app_config.h"

#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/base/pj_rand.h"
#include "engine/base/pj_version.h"
#include "engine/app/app_config_file.h"
#include "engine/app/app_options.h"
#include "engine/app/sip_uri_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

pjsua_app_config app_config;

namespace {

const char* const THIS_FILE = "pjsua_app_config";

pj_bool_t g_running = PJ_FALSE;
unsigned g_port_offset = 0;
pj_pool_t* g_own_pool = nullptr;

// Decimal digits from the start; anything else ends the number (none: 0).
unsigned long read_unsigned(const std::string& s)
{
    unsigned long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + static_cast<unsigned long>(c - '0');
        if (v > 0xFFFFFFFFul)
            v = 0xFFFFFFFFul;  // saturate rather than wrap into range
    }
    return v;
}

// Skips a leading "+", negates after a leading "-".
long read_signed(const std::string& s)
{
    if (!s.empty() && s[0] == '-')
        return -static_cast<long>(read_unsigned(s.substr(1)));
    if (!s.empty() && s[0] == '+')
        return static_cast<long>(read_unsigned(s.substr(1)));
    return static_cast<long>(read_unsigned(s));
}

void ensure_pool()
{
    if (!app_config.pool) {
        if (!g_own_pool)
            g_own_pool = pj_pool_create("pjsua-app-config", 4000, 4000);
        app_config.pool = g_own_pool;
    }
}

pj_str_t dup(const std::string& s)
{
    pj_str_t out;
    pj_strdup2_with_null(app_config.pool, &out, s.c_str());
    return out;
}

void set_defaults()
{
    ensure_pool();
    pj_pool_t* pool = app_config.pool;
    std::memset(&app_config, 0, sizeof(app_config));
    app_config.pool = pool;
    pjsua_app_config* cfg = &app_config;

    pjsua_config_default(&cfg->cfg);
    char ua[200];
    std::snprintf(ua, sizeof(ua), "PJSUA v%s %s", pj_get_version(), pj_get_sys_info_text());
    cfg->cfg.user_agent = dup(ua);

    pjsua_logging_config_default(&cfg->log_cfg);
    pjsua_media_config_default(&cfg->media_cfg);
    pjsua_transport_config_default(&cfg->udp_cfg);
    cfg->udp_cfg.port = APP_SIP_PORT_BASE + g_port_offset;
    pjsua_transport_config_default(&cfg->rtp_cfg);
    cfg->rtp_cfg.port = APP_RTP_PORT_BASE + g_port_offset;
    cfg->redir_op = PJSIP_REDIRECT_ACCEPT_REPLACE;
    cfg->duration = APP_NO_LIMIT_DURATION;
    cfg->wav_id = PJSUA_INVALID_ID;
    cfg->rec_id = PJSUA_INVALID_ID;
    cfg->wav_port = PJSUA_INVALID_ID;
    cfg->rec_port = PJSUA_INVALID_ID;
    for (auto& slot : cfg->tone_slots)
        slot = PJSUA_INVALID_ID;
    cfg->mic_level = cfg->speaker_level = 1.0f;
    cfg->capture_dev = PJSUA_INVALID_ID;
    cfg->playback_dev = PJSUA_INVALID_ID;
    cfg->capture_lat = PJMEDIA_SND_DEFAULT_REC_LATENCY;
    cfg->playback_lat = PJMEDIA_SND_DEFAULT_PLAY_LATENCY;
    cfg->ringback_slot = PJSUA_INVALID_ID;
    cfg->ring_slot = PJSUA_INVALID_ID;
    for (auto& acc : cfg->acc_cfg)
        pjsua_acc_config_default(&acc);
    for (auto& buddy : cfg->buddy_cfg)
        pjsua_buddy_config_default(&buddy);
    cfg->vid.vcapture_dev = -1;
    cfg->vid.vrender_dev = -2;
    cfg->aud_cnt = 1;
    cfg->avi_def_idx = PJSUA_INVALID_ID;
    cfg->use_cli = PJ_FALSE;
    cfg->cli_cfg.cli_fe = CLI_FE_CONSOLE;
    cfg->cli_cfg.telnet_port = 0;
    cfg->stdout_refresh = -1;
    cfg->stdout_refresh_text = dup("STDOUT_REFRESH");
}

void draw_port_offset()
{
    pj_time_val now;
    pj_gettimeofday(&now);
    pj_srand(static_cast<unsigned>(now.msec));
    g_port_offset = static_cast<unsigned>(pj_rand()) % 1024;
}

void print_version()
{
    std::printf("PJ_VERSION               : %s\n", pj_get_version());
    std::printf("System                   : %s\n", pj_get_sys_info_text());
    std::printf("PJSUA_MAX_CALLS          : %d\n", PJSUA_MAX_CALLS);
    std::printf("PJSUA_MAX_ACC            : %d\n", PJSUA_MAX_ACC);
    std::printf("Scrambled UDP transport  : yes\n");
    std::printf("Codecs                   : speex, g729a, GSM, PCMU, PCMA, G722\n");
    std::fflush(stdout);
}

// Result of one option: PJ_SUCCESS, or the status that ends the parse.
pj_status_t apply_option(int code, const std::string& arg, pjsua_acc_config*& cur_acc)
{
    pjsua_app_config* cfg = &app_config;
    const char* a = arg.c_str();
    switch (code) {
    case OPT_CONFIG_FILE:
        break;  // read in the first pass
    case OPT_LOG_FILE:
        cfg->log_cfg.log_filename = dup(arg);
        break;
    case OPT_LOG_LEVEL: {
        const unsigned long v = read_unsigned(arg);
        if (v > 6) {
            PJ_LOG(1, (THIS_FILE, "Error: expecting integer value 0-6 for --log-level"));
            return PJ_EINVAL;
        }
        cfg->log_cfg.level = static_cast<unsigned>(v);
        pj_log_set_level(static_cast<int>(v));
        break;
    }
    case OPT_APP_LOG_LEVEL: {
        const unsigned long v = read_unsigned(arg);
        if (v > 6) {
            PJ_LOG(1, (THIS_FILE, "Error: expecting integer value 0-6 for --app-log-level"));
            return PJ_EINVAL;
        }
        cfg->log_cfg.console_level = static_cast<unsigned>(v);
        break;
    }
    case OPT_LOG_APPEND:
        cfg->log_cfg.log_file_flags |= PJ_O_APPEND;
        break;
    case OPT_COLOR:
        cfg->log_color = PJ_TRUE;
        break;
    case OPT_NO_COLOR:
        cfg->log_color = PJ_FALSE;
        break;
    case OPT_LIGHT_BG:
        cfg->log_light_bg = PJ_TRUE;
        break;
    case OPT_NO_STDERR:
        cfg->log_no_stderr = PJ_TRUE;
        break;
    case OPT_HELP:
        std::fputs(app_config_usage_text(), stdout);
        std::fflush(stdout);
        return PJ_EINVAL;
    case OPT_VERSION:
        print_version();
        return PJ_EINVAL;
    case OPT_CLOCK_RATE:
    case OPT_SND_CLOCK_RATE: {
        const unsigned long v = read_unsigned(arg);
        if (v < 8000 || v > 192000) {
            PJ_LOG(1, (THIS_FILE, "Error: expecting value between 8000-192000 for %s clock rate",
                       code == OPT_CLOCK_RATE ? "conference" : "sound device"));
            return APP_CONFIG_FAIL;
        }
        if (code == OPT_CLOCK_RATE)
            cfg->media_cfg.clock_rate = static_cast<unsigned>(v);
        else
            cfg->media_cfg.snd_clock_rate = static_cast<unsigned>(v);
        break;
    }
    case OPT_STEREO:
        cfg->media_cfg.channel_count = 2;
        break;
    case OPT_NULL_AUDIO:
        cfg->null_audio = PJ_TRUE;
        break;
    case OPT_LOCAL_PORT: {
        const unsigned long v = read_unsigned(arg);
        if (v > 65535) {
            PJ_LOG(1, (THIS_FILE, "Error: expecting integer value for --local-port"));
            return APP_CONFIG_FAIL;
        }
        cfg->udp_cfg.port = static_cast<unsigned>(v);
        break;
    }
    case OPT_IP_ADDR:
        cfg->udp_cfg.public_addr = cfg->rtp_cfg.public_addr = dup(arg);
        break;
    case OPT_BOUND_ADDR:
        cfg->udp_cfg.bound_addr = cfg->rtp_cfg.bound_addr = dup(arg);
        break;
    case OPT_NO_UDP:
        if (cfg->no_tcp) {
            PJ_LOG(1, (THIS_FILE, "Error: cannot disable both TCP and UDP"));
            return PJ_EINVAL;
        }
        cfg->no_udp = PJ_TRUE;
        break;
    case OPT_NO_TCP:
        if (cfg->no_udp) {
            PJ_LOG(1, (THIS_FILE, "Error: cannot disable both TCP and UDP"));
            return PJ_EINVAL;
        }
        cfg->no_tcp = PJ_TRUE;
        break;
    case OPT_NOREFERSUB:
        cfg->no_refersub = PJ_TRUE;
        break;
    case OPT_PROXY:
        if (!app_is_valid_sip_uri(a)) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid SIP URL '%s' in proxy argument", a));
            return PJ_EINVAL;
        }
        if (cur_acc->proxy_cnt >= PJSUA_ACC_MAX_PROXIES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many proxies"));
            return PJ_ETOOMANY;
        }
        cur_acc->proxy[cur_acc->proxy_cnt++] = dup(arg);
        break;
    case OPT_OUTBOUND_PROXY:
        if (!app_is_valid_sip_uri(a)) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid SIP URL '%s' in outbound proxy argument", a));
            return PJ_EINVAL;
        }
        if (cfg->cfg.outbound_proxy_cnt >= PJSUA_MAX_OUTBOUND_PROXIES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many outbound proxies"));
            return PJ_ETOOMANY;
        }
        cfg->cfg.outbound_proxy[cfg->cfg.outbound_proxy_cnt++] = dup(arg);
        break;
    case OPT_REGISTRAR:
        if (!app_is_valid_sip_uri(a)) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid SIP URL '%s' in registrar argument", a));
            return PJ_EINVAL;
        }
        cur_acc->reg_uri = dup(arg);
        break;
    case OPT_REG_TIMEOUT: {
        const unsigned long v = read_unsigned(arg);
        if (v < 1 || v > 3600) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid value for --reg-timeout (expecting 1-3600)"));
            return PJ_EINVAL;
        }
        cur_acc->reg_timeout = static_cast<unsigned>(v);
        break;
    }
    case OPT_PUBLISH:
        cur_acc->publish_enabled = PJ_TRUE;
        break;
    case OPT_MWI:
        cur_acc->mwi_enabled = PJ_TRUE;
        break;
    case OPT_100REL:
        cur_acc->require_100rel = PJSUA_100REL_MANDATORY;
        cfg->cfg.require_100rel = PJSUA_100REL_MANDATORY;
        break;
    case OPT_USE_IMS:
        cur_acc->ims_initial_auth = PJ_TRUE;
        break;
    case OPT_ID:
        if (!app_is_valid_sip_uri(a)) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid SIP URL '%s' in local id argument", a));
            return PJ_EINVAL;
        }
        cur_acc->id = dup(arg);
        break;
    case OPT_CONTACT:
        if (!app_is_valid_sip_uri(a)) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid SIP URL '%s' in contact argument", a));
            return PJ_EINVAL;
        }
        cur_acc->force_contact = dup(arg);
        break;
    case OPT_CONTACT_PARAMS:
        cur_acc->contact_params = dup(arg);
        break;
    case OPT_CONTACT_URI_PARAMS:
        cur_acc->contact_uri_params = dup(arg);
        break;
    case OPT_AUTO_UPDATE_NAT:
        cur_acc->allow_contact_rewrite = static_cast<int>(read_unsigned(arg));
        break;
    case OPT_DISABLE_STUN:
        cur_acc->sip_stun_use = PJSUA_STUN_USE_DISABLED;
        cur_acc->media_stun_use = PJSUA_STUN_USE_DISABLED;
        break;
    case OPT_USE_COMPACT_FORM:
        cfg->use_compact_form = PJ_TRUE;
        break;
    case OPT_ACCEPT_REDIRECT: {
        const long v = read_signed(arg);
        if (v < PJSIP_REDIRECT_REJECT || v > PJSIP_REDIRECT_STOP) {
            PJ_LOG(1, (THIS_FILE, "Error: accept-redirect value '%s' (expecting 0-%d)", a,
                       PJSIP_REDIRECT_STOP));
            return PJ_EINVAL;
        }
        cfg->redir_op = static_cast<int>(v);
        break;
    }
    case OPT_NO_FORCE_LR:
        cfg->cfg.force_lr = PJ_FALSE;
        break;
    case OPT_REALM:
        cur_acc->cred_info[cur_acc->cred_count].realm = dup(arg);
        break;
    case OPT_USERNAME:
        cur_acc->cred_info[cur_acc->cred_count].username = dup(arg);
        cur_acc->cred_info[cur_acc->cred_count].scheme = dup("Digest");
        break;
    case OPT_PASSWORD:
        cur_acc->cred_info[cur_acc->cred_count].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
        cur_acc->cred_info[cur_acc->cred_count].data = dup(arg);
        break;
    case OPT_REG_RETRY_INTERVAL:
        cur_acc->reg_retry_interval = static_cast<unsigned>(read_unsigned(arg));
        break;
    case OPT_REG_USE_PROXY: {
        const unsigned long v = read_unsigned(arg);
        if (v > 3) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --reg-use-proxy value '%s'", a));
            return PJ_EINVAL;
        }
        cur_acc->reg_use_proxy = static_cast<unsigned>(v);
        break;
    }
    case OPT_NAMESERVER:
        if (cfg->cfg.nameserver_count >= PJSUA_MAX_NAMESERVERS) {
            PJ_LOG(1, (THIS_FILE, "Error: too many nameservers"));
            return PJ_ETOOMANY;
        }
        cfg->cfg.nameserver[cfg->cfg.nameserver_count++] = dup(arg);
        break;
    case OPT_STUN_SRV:
        if (cfg->cfg.stun_srv_cnt >= PJSUA_MAX_STUN_SERVERS) {
            PJ_LOG(1, (THIS_FILE, "Error: too many STUN servers"));
            return PJ_ETOOMANY;
        }
        cfg->cfg.stun_srv[cfg->cfg.stun_srv_cnt++] = dup(arg);
        break;
    case OPT_ADD_BUDDY:
        if (!app_is_valid_sip_uri(a)) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid URL '%s' in --add-buddy option", a));
            return APP_CONFIG_FAIL;
        }
        if (cfg->buddy_cnt >= APP_MAX_BUDDIES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many buddies in buddy list."));
            return APP_CONFIG_FAIL;
        }
        cfg->buddy_cfg[cfg->buddy_cnt].uri = dup(arg);
        cfg->buddy_cnt++;
        break;
    case OPT_OFFER_X_MS_MSG:
        break;  // accepted for compatibility, no effect
    case OPT_NO_PRESENCE:
        cfg->no_presence = PJ_TRUE;
        break;
    case OPT_AUTO_ANSWER: {
        const unsigned long v = read_unsigned(arg);
        if (v < 100 || v > 699) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid code in --auto-answer (expecting 100-699"));
            return APP_CONFIG_FAIL;
        }
        cfg->auto_answer = static_cast<unsigned>(v);
        break;
    }
    case OPT_AUTO_PLAY:
        cfg->auto_play = PJ_TRUE;
        break;
    case OPT_AUTO_PLAY_HANGUP:
        cfg->auto_play_hangup = PJ_TRUE;
        break;
    case OPT_AUTO_REC:
        cfg->auto_rec = PJ_TRUE;
        break;
    case OPT_AUTO_LOOP:
        cfg->auto_loop = PJ_TRUE;
        break;
    case OPT_AUTO_CONF:
        cfg->auto_conf = PJ_TRUE;
        break;
    case OPT_PLAY_FILE:
        if (cfg->wav_count >= APP_MAX_PLAY_FILES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many play files"));
            return APP_CONFIG_FAIL;
        }
        cfg->wav_files[cfg->wav_count++] = dup(arg);
        break;
    case OPT_PLAY_TONE: {
        int f1 = 0, f2 = 0, on = 0, off = 0;
        if (std::sscanf(a, "%d,%d,%d,%d", &f1, &f2, &on, &off) != 4) {
            PJ_LOG(1, (THIS_FILE, "Error: expecting f1,f2,on,off for --play-tone"));
            return APP_CONFIG_FAIL;
        }
        if (cfg->tone_count >= APP_MAX_TONES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many tones"));
            return APP_CONFIG_FAIL;
        }
        cfg->tones[cfg->tone_count++] = {static_cast<short>(f1), static_cast<short>(f2),
                                         static_cast<short>(on), static_cast<short>(off)};
        break;
    }
    case OPT_REC_FILE:
        cfg->rec_file = dup(arg);
        break;
    case OPT_RTP_PORT: {
        const long v = read_signed(arg);
        if (v == 0) {
            cfg->rtp_cfg.port = (APP_RTP_PORT_BASE + static_cast<unsigned>(pj_rand() % 61533)) & 0xFFFE;
        } else if (v < 1 || v > 65535) {
            PJ_LOG(1, (THIS_FILE, "Error: rtp-port argument value (expecting 1-65535"));
            return APP_CONFIG_FAIL;
        } else {
            cfg->rtp_cfg.port = static_cast<unsigned>(v);
        }
        break;
    }
    case OPT_USE_ICE:
        cfg->media_cfg.enable_ice = cur_acc->ice_cfg.enable_ice = PJ_TRUE;
        break;
    case OPT_ICE_REGULAR:
        cur_acc->ice_cfg.ice_aggressive = PJ_FALSE;
        break;
    case OPT_USE_TURN:
        cfg->media_cfg.enable_turn = cur_acc->turn_cfg.enable_turn = PJ_TRUE;
        break;
    case OPT_ICE_MAX_HOSTS:
        cfg->media_cfg.ice_max_host_cands = cur_acc->ice_cfg.ice_max_host_cands =
            static_cast<int>(read_signed(arg));
        break;
    case OPT_ICE_NO_RTCP:
        cfg->media_cfg.ice_no_rtcp = cur_acc->ice_cfg.ice_no_rtcp = PJ_TRUE;
        break;
    case OPT_TURN_SRV:
        cfg->media_cfg.turn_server = cur_acc->turn_cfg.turn_server = dup(arg);
        break;
    case OPT_TURN_TCP:
        cfg->media_cfg.turn_conn_type = cur_acc->turn_cfg.turn_conn_type = PJ_TURN_TP_TCP;
        break;
    case OPT_TURN_USER:
        cfg->media_cfg.turn_auth_cred.realm = dup("*");
        cfg->media_cfg.turn_auth_cred.username = dup(arg);
        cur_acc->turn_cfg.turn_auth_cred = cfg->media_cfg.turn_auth_cred;
        break;
    case OPT_TURN_PASSWD:
        cfg->media_cfg.turn_auth_cred.data = dup(arg);
        cur_acc->turn_cfg.turn_auth_cred.data = cfg->media_cfg.turn_auth_cred.data;
        break;
    case OPT_USE_SRTP: {
        const unsigned long v = read_unsigned(arg);
        if (arg.empty() || arg[0] < '0' || arg[0] > '9' || v > 3) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --use-srtp option"));
            return APP_CONFIG_FAIL;
        }
        cfg->cfg.use_srtp = cur_acc->use_srtp = static_cast<int>(v);
        break;
    }
    case OPT_SRTP_SECURE: {
        const unsigned long v = read_unsigned(arg);
        if (arg.empty() || arg[0] < '0' || arg[0] > '9' || v > 2) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --srtp-secure option"));
            return APP_CONFIG_FAIL;
        }
        cfg->cfg.srtp_secure_signaling = cur_acc->srtp_secure_signaling = static_cast<int>(v);
        break;
    }
    case OPT_ADD_CODEC:
        if (cfg->codec_cnt >= APP_MAX_CODEC_NAMES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many codecs in --add-codec (at most %d)", APP_MAX_CODEC_NAMES));
            return APP_CONFIG_FAIL;
        }
        cfg->codec_arg[cfg->codec_cnt++] = dup(arg);
        break;
    case OPT_DIS_CODEC:
        if (cfg->codec_dis_cnt >= APP_MAX_CODEC_NAMES) {
            PJ_LOG(1, (THIS_FILE, "Error: too many codecs in --dis-codec (at most %d)", APP_MAX_CODEC_NAMES));
            return APP_CONFIG_FAIL;
        }
        cfg->codec_dis[cfg->codec_dis_cnt++] = dup(arg);
        break;
    case OPT_COMPLEXITY: {
        const long v = read_signed(arg);
        if (v < 0 || v > 10) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --complexity (expecting 0-10"));
            return APP_CONFIG_FAIL;
        }
        cfg->complexity = static_cast<int>(v);
        break;
    }
    case OPT_QUALITY: {
        const long v = read_signed(arg);
        if (v < 0 || v > 10) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --quality (expecting 0-10"));
            return APP_CONFIG_FAIL;
        }
        cfg->media_cfg.quality = static_cast<unsigned>(v);
        break;
    }
    case OPT_PTIME: {
        const long v = read_signed(arg);
        if (v < 10 || v > 1000) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --ptime option"));
            return APP_CONFIG_FAIL;
        }
        cfg->media_cfg.ptime = static_cast<unsigned>(v);
        break;
    }
    case OPT_NO_VAD:
        cfg->media_cfg.no_vad = PJ_TRUE;
        break;
    case OPT_EC_TAIL: {
        const long v = read_signed(arg);
        if (v < 0 || v > 1000) {
            PJ_LOG(1, (THIS_FILE, "I think the ec-tail length setting is too big"));
            return APP_CONFIG_FAIL;
        }
        cfg->media_cfg.ec_tail_len = static_cast<unsigned>(v);
        break;
    }
    case OPT_EC_OPT:
        cfg->media_cfg.ec_options = static_cast<unsigned>(read_signed(arg));
        break;
    case OPT_ILBC_MODE: {
        const long v = read_signed(arg);
        if (v != 20 && v != 30) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --ilbc-mode (expecting 20 or 30"));
            return APP_CONFIG_FAIL;
        }
        cfg->media_cfg.ilbc_mode = static_cast<unsigned>(v);
        break;
    }
    case OPT_RX_DROP_PCT:
    case OPT_TX_DROP_PCT: {
        const long v = read_signed(arg);
        if (v < 0 || v > 100) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --%s-drop-pct (expecting 0-100)", code == OPT_RX_DROP_PCT ? "rx" : "tx"));
            return APP_CONFIG_FAIL;
        }
        (code == OPT_RX_DROP_PCT ? cfg->media_cfg.rx_drop_pct : cfg->media_cfg.tx_drop_pct) =
            static_cast<unsigned>(v);
        break;
    }
    case OPT_NEXT_ACCOUNT:
        // Moving past the last record would leave the table.
        if (cfg->acc_cnt + 1 >= PJSUA_MAX_ACC) {
            PJ_LOG(1, (THIS_FILE, "Error: too many accounts (at most %d)", PJSUA_MAX_ACC));
            return APP_CONFIG_FAIL;
        }
        cfg->acc_cnt++;
        cur_acc = &cfg->acc_cfg[cfg->acc_cnt];
        break;
    case OPT_NEXT_CRED:
        if (cur_acc->cred_count + 1 >= PJSUA_MAX_CRED) {
            PJ_LOG(1, (THIS_FILE, "Error: too many credentials (at most %d)", PJSUA_MAX_CRED));
            return APP_CONFIG_FAIL;
        }
        cur_acc->cred_count++;
        break;
    case OPT_MAX_CALLS: {
        const long v = read_signed(arg);
        if (v < 1 || v > PJSUA_MAX_CALLS) {
            PJ_LOG(1, (THIS_FILE, "Error: maximum call setting exceeds compile time limit (PJSUA_MAX_CALLS=%d)",
                       PJSUA_MAX_CALLS));
            return APP_CONFIG_FAIL;
        }
        cfg->cfg.max_calls = static_cast<unsigned>(v);
        break;
    }
    case OPT_DURATION:
        cfg->duration = static_cast<unsigned>(read_unsigned(arg));
        break;
    case OPT_THREAD_CNT: {
        const long v = read_signed(arg);
        if (v < 0 || v > 128) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid --thread-cnt option"));
            return APP_CONFIG_FAIL;
        }
        cfg->cfg.thread_cnt = static_cast<unsigned>(v);
        break;
    }
    case OPT_CAPTURE_DEV:
        cfg->capture_dev = static_cast<int>(read_signed(arg));
        break;
    case OPT_PLAYBACK_DEV:
        cfg->playback_dev = static_cast<int>(read_signed(arg));
        break;
    case OPT_CAPTURE_LAT:
        cfg->capture_lat = static_cast<unsigned>(read_signed(arg));
        break;
    case OPT_PLAYBACK_LAT:
        cfg->playback_lat = static_cast<unsigned>(read_signed(arg));
        break;
    case OPT_STDOUT_REFRESH:
        cfg->stdout_refresh = static_cast<int>(read_signed(arg));
        break;
    case OPT_STDOUT_REFRESH_TEXT:
        cfg->stdout_refresh_text = dup(arg);
        break;
    case OPT_STDOUT_NO_BUF:
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        cfg->stdout_no_buf = PJ_TRUE;
        cfg->log_cfg.cb = &app_config_log_writer_nobuf;
        break;
    case OPT_SND_AUTO_CLOSE:
        cfg->media_cfg.snd_auto_close_time = static_cast<int>(read_signed(arg));
        break;
    case OPT_NO_TONES:
        cfg->no_tones = PJ_TRUE;
        break;
    case OPT_JB_MAX_SIZE:
        cfg->media_cfg.jb_max = static_cast<int>(read_signed(arg));
        break;
    case OPT_QOS:
        cfg->enable_qos = PJ_TRUE;
        cfg->udp_cfg.qos_type = PJ_QOS_TYPE_VOICE;
        cfg->rtp_cfg.qos_type = PJ_QOS_TYPE_VOICE;
        break;
    case OPT_TIMER: {
        const unsigned long v = read_unsigned(arg);
        if (v > 3) {
            PJ_LOG(1, (THIS_FILE, "Error: expecting integer value 0-3 for --use-timer"));
            return PJ_EINVAL;
        }
        cfg->cfg.use_timer = cur_acc->use_timer = static_cast<int>(v);
        break;
    }
    case OPT_TIMER_SE:
    case OPT_TIMER_MIN_SE: {
        const unsigned long v = read_unsigned(arg);
        if (v < 90) {
            PJ_LOG(1, (THIS_FILE, "Error: invalid value for --%s (expecting higher than 90)",
                       code == OPT_TIMER_SE ? "timer-se" : "timer-min-se"));
            return PJ_EINVAL;
        }
        if (code == OPT_TIMER_SE)
            cfg->cfg.timer_setting.sess_expires = cur_acc->timer_setting.sess_expires = static_cast<unsigned>(v);
        else
            cfg->cfg.timer_setting.min_se = cur_acc->timer_setting.min_se = static_cast<unsigned>(v);
        break;
    }
    case OPT_OUTB_RID:
        cur_acc->rfc5626_reg_id = dup(arg);
        break;
    case OPT_VIDEO:
        cfg->vid.vid_cnt = 1;
        cfg->vid.in_auto_show = PJ_TRUE;
        cfg->vid.out_auto_transmit = PJ_TRUE;
        break;
    case OPT_EXTRA_AUDIO:
        cfg->aud_cnt++;
        break;
    case OPT_VCAPTURE_DEV:
        cfg->vid.vcapture_dev = cur_acc->vid_cap_dev = static_cast<int>(read_signed(arg));
        break;
    case OPT_VRENDER_DEV:
        cfg->vid.vrender_dev = cur_acc->vid_rend_dev = static_cast<int>(read_signed(arg));
        break;
    case OPT_PLAY_AVI:
        if (cfg->avi_cnt >= APP_MAX_AVI) {
            PJ_LOG(1, (THIS_FILE, "Error: too many video files"));
            return APP_CONFIG_FAIL;
        }
        cfg->avi[cfg->avi_cnt++] = dup(arg);
        break;
    case OPT_AUTO_PLAY_AVI:
        cfg->avi_auto_play = PJ_TRUE;
        break;
    case OPT_USE_CLI:
        cfg->use_cli = PJ_TRUE;
        break;
    case OPT_CLI_TELNET_PORT:
        cfg->cli_cfg.telnet_port = static_cast<int>(read_signed(arg));
        cfg->cli_cfg.cli_fe |= CLI_FE_TELNET;
        break;
    case OPT_NO_CLI_CONSOLE:
        cfg->cli_cfg.cli_fe &= ~static_cast<unsigned>(CLI_FE_CONSOLE);
        break;
    default:
        PJ_LOG(1, (THIS_FILE, "Argument \"%s\" is not valid. Use --help to see help", a));
        return APP_CONFIG_FAIL;
    }
    return PJ_SUCCESS;
}

pj_status_t check_accounts()
{
    pjsua_app_config* cfg = &app_config;
    if (cfg->acc_cfg[cfg->acc_cnt].id.slen)
        cfg->acc_cnt++;
    for (unsigned i = 0; i < cfg->acc_cnt; ++i) {
        pjsua_acc_config* acc = &cfg->acc_cfg[i];
        if (acc->cred_info[acc->cred_count].username.slen)
            acc->cred_count++;
        if (acc->cred_count && acc->ims_initial_auth) {
            for (unsigned k = 0; k < acc->cred_count; ++k) {
                const pjsip_cred_info& cred = acc->cred_info[k];
                if (cred.realm.slen > 0 && cred.realm.ptr[0] == '*') {
                    PJ_LOG(1, (THIS_FILE, "Error: cannot use '*' as realm with IMS"));
                    return PJ_EINVAL;
                }
                if (!cred.username.ptr || !std::memchr(cred.username.ptr, '@', static_cast<size_t>(cred.username.slen))) {
                    PJ_LOG(1, (THIS_FILE, "Error: Username for authentication must be in user@domain format with IMS"));
                    return PJ_EINVAL;
                }
            }
        }
    }
    return PJ_SUCCESS;
}

} // namespace

pj_status_t app_parse_args(int argc, char* argv[], pj_str_t* uri_arg)
{
    ensure_pool();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    if (args.empty())
        args.emplace_back("pjsua");

    // First pass: each configuration file puts its arguments in front.
    const std::vector<std::string> command_line = args;
    for (const auto& item : app_scan_args(command_line)) {
        if (item.kind != app_scan_item::OPTION || item.code != OPT_CONFIG_FILE)
            continue;
        std::vector<std::string> from_file;
        const pj_status_t status = app_read_config_file(item.arg.c_str(), args, from_file);
        if (status != PJ_SUCCESS)
            return status;
        args = std::move(from_file);
    }

    // Second pass: apply the options in order.
    app_config.acc_cnt = 0;
    pjsua_acc_config* cur_acc = &app_config.acc_cfg[0];
    std::vector<std::string> non_options;
    for (const auto& item : app_scan_args(args)) {
        if (item.kind == app_scan_item::NON_OPTION) {
            non_options.push_back(item.arg);
            continue;
        }
        if (item.kind == app_scan_item::BAD) {
            PJ_LOG(1, (THIS_FILE, "Argument \"%s\" is not valid. Use --help to see help", item.text.c_str()));
            return APP_CONFIG_FAIL;
        }
        const pj_status_t status = apply_option(item.code, item.arg, cur_acc);
        if (status != PJ_SUCCESS)
            return status;
    }

    if (uri_arg) {
        uri_arg->ptr = nullptr;
        uri_arg->slen = 0;
    }
    if (!non_options.empty()) {
        const std::string& uri = non_options[0];
        if (!app_is_valid_call_uri(uri.c_str())) {
            PJ_LOG(1, (THIS_FILE, "Invalid SIP URI %s", uri.c_str()));
            return APP_CONFIG_FAIL;
        }
        const pj_str_t stored = dup(uri);
        if (uri_arg)
            *uri_arg = stored;
        bool known = false;
        for (unsigned i = 0; i < app_config.buddy_cnt; ++i)
            if (pj_stricmp(&app_config.buddy_cfg[i].uri, &stored) == 0)
                known = true;
        if (!known && app_config.buddy_cnt < APP_MAX_BUDDIES)
            app_config.buddy_cfg[app_config.buddy_cnt++].uri = stored;
    }
    if (non_options.size() > 1) {
        PJ_LOG(1, (THIS_FILE, "Error: unknown options %s", non_options[1].c_str()));
        return PJ_EINVAL;
    }
    return check_accounts();
}

pj_status_t app_load_config(int argc, char* argv[], pj_str_t* uri_arg)
{
    pj_bool_t use_cli = PJ_FALSE;
    app_cli_cfg cli_cfg{};
    if (g_running) {
        use_cli = app_config.use_cli;
        cli_cfg = app_config.cli_cfg;
    }
    draw_port_offset();
    set_defaults();
    const pj_status_t status = app_parse_args(argc, argv, uri_arg);
    if (status == PJ_SUCCESS && g_running) {
        app_config.use_cli = use_cli;
        app_config.cli_cfg = cli_cfg;
    }
    return status;
}

void app_config_set_running(pj_bool_t running)
{
    g_running = running;
}

unsigned app_config_port_offset(void)
{
    return g_port_offset;
}

void app_config_log_writer_nobuf(int, const char* line, int len)
{
    std::fwrite(line, 1, static_cast<size_t>(len), stdout);
    std::fflush(stdout);
}
