// Configuration records of the SIP user-agent library layer, holding the
// fields the engine sets or reads, with their default-filling functions.
#pragma once

#include "engine/base/pj_types.h"
#include "engine/pjsua/pjsua_callback.h"

#define PJSUA_MAX_CALLS 1  // the engine places one call at a time
#define PJSUA_MAX_ACC 4
#define PJSUA_ACC_MAX_PROXIES 8
#define PJSUA_MAX_CRED 8
#define PJSUA_MAX_NAMESERVERS 4
#define PJSUA_MAX_OUTBOUND_PROXIES 4
#define PJSUA_MAX_STUN_SERVERS 8
#define PJSUA_INVALID_ID (-1)

#define PJSUA_REG_INTERVAL 300
#define PJSUA_REG_RETRY_INTERVAL 300
#define PJSUA_DEFAULT_CLOCK_RATE 16000
#define PJSUA_DEFAULT_AUDIO_FRAME_PTIME 20
#define PJSUA_DEFAULT_CODEC_QUALITY 8
#define PJSUA_DEFAULT_EC_TAIL_LEN 200
#define PJMEDIA_SND_DEFAULT_REC_LATENCY 100
#define PJMEDIA_SND_DEFAULT_PLAY_LATENCY 140

enum pjsua_100rel_use { PJSUA_100REL_NOT_USED = 0, PJSUA_100REL_MANDATORY = 1, PJSUA_100REL_OPTIONAL = 2 };
enum pjsua_sip_timer_use {
    PJSUA_SIP_TIMER_INACTIVE = 0,
    PJSUA_SIP_TIMER_OPTIONAL,
    PJSUA_SIP_TIMER_REQUIRED,
    PJSUA_SIP_TIMER_ALWAYS
};
enum pjsua_stun_use { PJSUA_STUN_USE_DEFAULT = 0, PJSUA_STUN_USE_DISABLED };
enum pjmedia_srtp_use { PJMEDIA_SRTP_DISABLED = 0, PJMEDIA_SRTP_OPTIONAL, PJMEDIA_SRTP_MANDATORY };
enum pj_turn_tp_type { PJ_TURN_TP_UDP = 17, PJ_TURN_TP_TCP = 6 };
enum pj_qos_type { PJ_QOS_TYPE_BEST_EFFORT = 0, PJ_QOS_TYPE_VOICE = 4 };

enum pjsip_cred_data_type { PJSIP_CRED_DATA_PLAIN_PASSWD = 0, PJSIP_CRED_DATA_DIGEST = 1 };

// A credential. The password (data) is a secret: never log it.
struct pjsip_cred_info {
    pj_str_t realm;
    pj_str_t scheme;
    pj_str_t username;
    int data_type;
    pj_str_t data;
};

struct pjsip_timer_setting {
    unsigned min_se;
    unsigned sess_expires;
};

typedef void pjsua_log_writer(int level, const char* line, int len);

struct pjsua_logging_config {
    pj_bool_t msg_logging;
    unsigned level;          // level written to the log writer and file
    unsigned console_level;  // level written to the console
    unsigned decor;
    pj_str_t log_filename;
    unsigned log_file_flags;  // PJ_O_APPEND to append
    pjsua_log_writer* cb;
};
#define PJ_O_APPEND 0x0108

struct pjsua_config {
    unsigned max_calls;
    unsigned thread_cnt;
    unsigned nameserver_count;
    pj_str_t nameserver[PJSUA_MAX_NAMESERVERS];
    pj_bool_t force_lr;
    unsigned outbound_proxy_cnt;
    pj_str_t outbound_proxy[PJSUA_MAX_OUTBOUND_PROXIES];
    unsigned stun_srv_cnt;
    pj_str_t stun_srv[PJSUA_MAX_STUN_SERVERS];
    int require_100rel;
    int use_timer;
    pjsip_timer_setting timer_setting;
    unsigned cred_count;
    pjsip_cred_info cred_info[PJSUA_MAX_CRED];
    pj_str_t user_agent;
    int use_srtp;
    int srtp_secure_signaling;
    pjsua_callback cb;
};

struct pj_turn_auth_cred {
    pj_str_t realm;
    pj_str_t username;
    pj_str_t data;  // secret
};

struct pjsua_media_config {
    unsigned clock_rate;
    unsigned snd_clock_rate;
    unsigned channel_count;
    unsigned audio_frame_ptime;
    unsigned max_media_ports;
    pj_bool_t has_ioqueue;
    unsigned thread_cnt;
    unsigned quality;
    unsigned ptime;
    pj_bool_t no_vad;
    unsigned ilbc_mode;
    unsigned tx_drop_pct;
    unsigned rx_drop_pct;
    unsigned ec_options;
    unsigned ec_tail_len;
    unsigned snd_rec_latency;
    unsigned snd_play_latency;
    int jb_init;
    int jb_min_pre;
    int jb_max_pre;
    int jb_max;
    pj_bool_t enable_ice;
    int ice_max_host_cands;
    pj_bool_t ice_no_rtcp;
    pj_bool_t enable_turn;
    pj_str_t turn_server;
    int turn_conn_type;
    pj_turn_auth_cred turn_auth_cred;
    int snd_auto_close_time;
};

struct pjsua_transport_config {
    unsigned port;
    unsigned port_range;
    pj_str_t public_addr;
    pj_str_t bound_addr;
    int qos_type;
};

struct pjsua_ice_config {
    pj_bool_t enable_ice;
    int ice_max_host_cands;
    pj_bool_t ice_aggressive;
    pj_bool_t ice_no_rtcp;
};

struct pjsua_turn_config {
    pj_bool_t enable_turn;
    pj_str_t turn_server;
    int turn_conn_type;
    pj_turn_auth_cred turn_auth_cred;
};

struct pjsua_acc_config {
    int priority;
    pj_str_t id;
    pj_str_t reg_uri;
    unsigned reg_timeout;
    unsigned reg_delay_before_refresh;
    pj_bool_t publish_enabled;
    pj_bool_t mwi_enabled;
    int require_100rel;
    int use_timer;
    pjsip_timer_setting timer_setting;
    unsigned proxy_cnt;
    pj_str_t proxy[PJSUA_ACC_MAX_PROXIES];
    unsigned reg_use_proxy;  // bit 1: outbound proxies, bit 2: account proxies
    unsigned cred_count;
    pjsip_cred_info cred_info[PJSUA_MAX_CRED];
    int transport_id;
    int allow_contact_rewrite;
    pj_str_t force_contact;
    pj_str_t contact_params;
    pj_str_t contact_uri_params;
    unsigned reg_retry_interval;
    unsigned reg_first_retry_interval;  // 0: the same as reg_retry_interval
    unsigned unreg_timeout;             // ms the destroy waits for the unregistration
    unsigned ka_interval;               // seconds between keep-alive datagrams
    pj_str_t ka_data;
    pj_bool_t ims_initial_auth;  // option "use-ims"
    pj_str_t rfc5626_reg_id;
    int sip_stun_use;
    int media_stun_use;
    int use_srtp;
    int srtp_secure_signaling;
    pjsua_transport_config rtp_cfg;
    pjsua_ice_config ice_cfg;
    pjsua_turn_config turn_cfg;
    int vid_cap_dev;
    int vid_rend_dev;
    pj_bool_t vid_in_auto_show;
    pj_bool_t vid_out_auto_transmit;
};

struct pjsua_buddy_config {
    pj_str_t uri;
    pj_bool_t subscribe;
};

void pjsua_config_default(pjsua_config* cfg);
void pjsua_logging_config_default(pjsua_logging_config* cfg);
void pjsua_media_config_default(pjsua_media_config* cfg);
void pjsua_transport_config_default(pjsua_transport_config* cfg);
void pjsua_acc_config_default(pjsua_acc_config* cfg);
void pjsua_buddy_config_default(pjsua_buddy_config* cfg);
