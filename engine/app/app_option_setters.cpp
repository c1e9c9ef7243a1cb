#include "engine/app/app_option_setters.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/base/pj_rand.h"
#include "engine/base/pj_version.h"
#include "engine/app/sip_uri_check.h"

#include <cstdio>

namespace app_option_setters {

namespace {

const char* const THIS_FILE = APP_CONFIG_LOG_SENDER;

// A SIP URL argument, or the error naming what it was for.
bool check_sip_url(const app_option_value& v, const char* what) {
    if (app_is_valid_sip_uri(v.text.c_str())) return true;
    PJ_LOG(1, (THIS_FILE, "Error: invalid SIP URL '%s' in %s argument", v.text.c_str(), what));
    return false;
}

// Appends to a bounded list, or logs that it is full.
pj_status_t append(pj_str_t* list, unsigned& count, unsigned capacity, const std::string& text, pj_status_t full_status,
                   const char* full_error) {
    if (count >= capacity) {
        PJ_LOG(1, (THIS_FILE, "%s", full_error));
        return full_status;
    }
    list[count++] = app_config_dup(text);
    return PJ_SUCCESS;
}

// A codec name for "--add-codec" or "--dis-codec".
pj_status_t append_codec(pj_str_t* list, unsigned& count, const char* option, const std::string& text) {
    if (count >= APP_MAX_CODEC_NAMES) {
        PJ_LOG(1, (THIS_FILE, "Error: too many codecs in --%s (at most %d)", option, APP_MAX_CODEC_NAMES));
        return APP_CONFIG_FAIL;
    }
    list[count++] = app_config_dup(text);
    return PJ_SUCCESS;
}

}  // namespace

pj_status_t set_log_level(app_option_target& t, const app_option_value& v) {
    t.cfg.log_cfg.level = static_cast<unsigned>(v.number);
    pj_log_set_level(static_cast<int>(v.number));
    return PJ_SUCCESS;
}

pj_status_t show_help(app_option_target&, const app_option_value&) {
    std::fputs(app_config_usage_text(), stdout);
    std::fflush(stdout);
    return PJ_EINVAL;
}

pj_status_t show_version(app_option_target&, const app_option_value&) {
    std::printf("PJ_VERSION               : %s\n", pj_get_version());
    std::printf("System                   : %s\n", pj_get_sys_info_text());
    std::printf("PJSUA_MAX_CALLS          : %d\n", PJSUA_MAX_CALLS);
    std::printf("PJSUA_MAX_ACC            : %d\n", PJSUA_MAX_ACC);
    std::printf("Scrambled UDP transport  : yes\n");
    std::printf("Codecs                   : speex, g729a, GSM, PCMU, PCMA, G722\n");
    std::fflush(stdout);
    return PJ_EINVAL;
}

pj_status_t set_no_udp(app_option_target& t, const app_option_value&) {
    if (t.cfg.no_tcp) {
        PJ_LOG(1, (THIS_FILE, "Error: cannot disable both TCP and UDP"));
        return PJ_EINVAL;
    }
    t.cfg.no_udp = PJ_TRUE;
    return PJ_SUCCESS;
}

pj_status_t set_no_tcp(app_option_target& t, const app_option_value&) {
    if (t.cfg.no_udp) {
        PJ_LOG(1, (THIS_FILE, "Error: cannot disable both TCP and UDP"));
        return PJ_EINVAL;
    }
    t.cfg.no_tcp = PJ_TRUE;
    return PJ_SUCCESS;
}

pj_status_t add_proxy(app_option_target& t, const app_option_value& v) {
    if (!check_sip_url(v, "proxy")) return PJ_EINVAL;
    return append(t.acc->proxy, t.acc->proxy_cnt, PJSUA_ACC_MAX_PROXIES, v.text, PJ_ETOOMANY,
                  "Error: too many proxies");
}

pj_status_t add_outbound_proxy(app_option_target& t, const app_option_value& v) {
    if (!check_sip_url(v, "outbound proxy")) return PJ_EINVAL;
    return append(t.cfg.cfg.outbound_proxy, t.cfg.cfg.outbound_proxy_cnt, PJSUA_MAX_OUTBOUND_PROXIES, v.text,
                  PJ_ETOOMANY, "Error: too many outbound proxies");
}

pj_status_t set_registrar(app_option_target& t, const app_option_value& v) {
    if (!check_sip_url(v, "registrar")) return PJ_EINVAL;
    t.acc->reg_uri = app_config_dup(v.text);
    return PJ_SUCCESS;
}

pj_status_t set_id(app_option_target& t, const app_option_value& v) {
    if (!check_sip_url(v, "local id")) return PJ_EINVAL;
    t.acc->id = app_config_dup(v.text);
    return PJ_SUCCESS;
}

pj_status_t set_contact(app_option_target& t, const app_option_value& v) {
    if (!check_sip_url(v, "contact")) return PJ_EINVAL;
    t.acc->force_contact = app_config_dup(v.text);
    return PJ_SUCCESS;
}

pj_status_t set_username(app_option_target& t, const app_option_value& v) {
    t.acc->cred_info[t.acc->cred_count].username = app_config_dup(v.text);
    t.acc->cred_info[t.acc->cred_count].scheme = app_config_dup("Digest");
    return PJ_SUCCESS;
}

pj_status_t set_password(app_option_target& t, const app_option_value& v) {
    t.acc->cred_info[t.acc->cred_count].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
    t.acc->cred_info[t.acc->cred_count].data = app_config_dup(v.text);
    return PJ_SUCCESS;
}

pj_status_t add_nameserver(app_option_target& t, const app_option_value& v) {
    return append(t.cfg.cfg.nameserver, t.cfg.cfg.nameserver_count, PJSUA_MAX_NAMESERVERS, v.text, PJ_ETOOMANY,
                  "Error: too many nameservers");
}

pj_status_t add_stun_server(app_option_target& t, const app_option_value& v) {
    return append(t.cfg.cfg.stun_srv, t.cfg.cfg.stun_srv_cnt, PJSUA_MAX_STUN_SERVERS, v.text, PJ_ETOOMANY,
                  "Error: too many STUN servers");
}

pj_status_t add_buddy(app_option_target& t, const app_option_value& v) {
    if (!app_is_valid_sip_uri(v.text.c_str())) {
        PJ_LOG(1, (THIS_FILE, "Error: invalid URL '%s' in --add-buddy option", v.text.c_str()));
        return APP_CONFIG_FAIL;
    }
    if (t.cfg.buddy_cnt >= APP_MAX_BUDDIES) {
        PJ_LOG(1, (THIS_FILE, "Error: too many buddies in buddy list."));
        return APP_CONFIG_FAIL;
    }
    t.cfg.buddy_cfg[t.cfg.buddy_cnt++].uri = app_config_dup(v.text);
    return PJ_SUCCESS;
}

pj_status_t add_play_file(app_option_target& t, const app_option_value& v) {
    return append(t.cfg.wav_files, t.cfg.wav_count, APP_MAX_PLAY_FILES, v.text, APP_CONFIG_FAIL,
                  "Error: too many play files");
}

pj_status_t add_play_tone(app_option_target& t, const app_option_value& v) {
    if (t.cfg.tone_count >= APP_MAX_TONES) {
        PJ_LOG(1, (THIS_FILE, "Error: too many tones"));
        return APP_CONFIG_FAIL;
    }
    const auto& n = v.numbers;  // four numbers, each a short (the table of ranges)
    t.cfg.tones[t.cfg.tone_count++] = {static_cast<short>(n[0]), static_cast<short>(n[1]), static_cast<short>(n[2]),
                                       static_cast<short>(n[3])};
    return PJ_SUCCESS;
}

// 0 draws an even port above the base.
pj_status_t set_rtp_port(app_option_target& t, const app_option_value& v) {
    if (v.number == 0)
        t.cfg.rtp_cfg.port = (APP_RTP_PORT_BASE + static_cast<unsigned>(pj_rand() % 61533)) & 0xFFFE;
    else
        t.cfg.rtp_cfg.port = static_cast<unsigned>(v.number);
    return PJ_SUCCESS;
}

pj_status_t set_turn_user(app_option_target& t, const app_option_value& v) {
    t.cfg.media_cfg.turn_auth_cred.realm = app_config_dup("*");
    t.cfg.media_cfg.turn_auth_cred.username = app_config_dup(v.text);
    t.acc->turn_cfg.turn_auth_cred = t.cfg.media_cfg.turn_auth_cred;
    return PJ_SUCCESS;
}

pj_status_t set_turn_password(app_option_target& t, const app_option_value& v) {
    t.cfg.media_cfg.turn_auth_cred.data = app_config_dup(v.text);
    t.acc->turn_cfg.turn_auth_cred.data = t.cfg.media_cfg.turn_auth_cred.data;
    return PJ_SUCCESS;
}

pj_status_t add_codec(app_option_target& t, const app_option_value& v) {
    return append_codec(t.cfg.codec_arg, t.cfg.codec_cnt, "add-codec", v.text);
}

pj_status_t disable_codec(app_option_target& t, const app_option_value& v) {
    return append_codec(t.cfg.codec_dis, t.cfg.codec_dis_cnt, "dis-codec", v.text);
}

// The range table bounds the mode; of the numbers between, only the two modes.
pj_status_t set_ilbc_mode(app_option_target& t, const app_option_value& v) {
    if (v.number != 20 && v.number != 30) {
        PJ_LOG(1, (THIS_FILE, "Error: invalid --ilbc-mode (expecting 20 or 30)"));
        return APP_CONFIG_FAIL;
    }
    t.cfg.media_cfg.ilbc_mode = static_cast<unsigned>(v.number);
    return PJ_SUCCESS;
}

pj_status_t next_account(app_option_target& t, const app_option_value&) {
    // Moving past the last record would leave the table.
    if (t.cfg.acc_cnt + 1 >= PJSUA_MAX_ACC) {
        PJ_LOG(1, (THIS_FILE, "Error: too many accounts (at most %d)", PJSUA_MAX_ACC));
        return APP_CONFIG_FAIL;
    }
    t.cfg.acc_cnt++;
    t.acc = &t.cfg.acc_cfg[t.cfg.acc_cnt];
    return PJ_SUCCESS;
}

pj_status_t next_credential(app_option_target& t, const app_option_value&) {
    if (t.acc->cred_count + 1 >= PJSUA_MAX_CRED) {
        PJ_LOG(1, (THIS_FILE, "Error: too many credentials (at most %d)", PJSUA_MAX_CRED));
        return APP_CONFIG_FAIL;
    }
    t.acc->cred_count++;
    return PJ_SUCCESS;
}

pj_status_t set_stdout_no_buf(app_option_target& t, const app_option_value&) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    t.cfg.stdout_no_buf = PJ_TRUE;
    t.cfg.log_cfg.cb = &app_config_log_writer_nobuf;
    return PJ_SUCCESS;
}

pj_status_t set_qos(app_option_target& t, const app_option_value&) {
    t.cfg.enable_qos = PJ_TRUE;
    t.cfg.udp_cfg.qos_type = PJ_QOS_TYPE_VOICE;
    t.cfg.rtp_cfg.qos_type = PJ_QOS_TYPE_VOICE;
    return PJ_SUCCESS;
}

pj_status_t set_video(app_option_target& t, const app_option_value&) {
    t.cfg.vid.vid_cnt = 1;
    t.cfg.vid.in_auto_show = PJ_TRUE;
    t.cfg.vid.out_auto_transmit = PJ_TRUE;
    return PJ_SUCCESS;
}

pj_status_t add_avi(app_option_target& t, const app_option_value& v) {
    return append(t.cfg.avi, t.cfg.avi_cnt, APP_MAX_AVI, v.text, APP_CONFIG_FAIL, "Error: too many video files");
}

pj_status_t set_cli_telnet_port(app_option_target& t, const app_option_value& v) {
    t.cfg.cli_cfg.telnet_port = static_cast<int>(v.number);
    t.cfg.cli_cfg.cli_fe |= CLI_FE_TELNET;
    return PJ_SUCCESS;
}

}  // namespace app_option_setters
