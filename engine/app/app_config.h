// The engine's application configuration: defaults, then options parsed
// from an argument vector in the long-option form ("--name=value" or
// "--name value"), optionally read from a configuration file.
#pragma once

#include "engine/base/pj_pool.h"
#include "engine/base/pj_timer.h"
#include "engine/pjsua/pjsua_config_types.h"

#define APP_MAX_CODEC_NAMES 32
#define APP_MAX_BUDDIES 32
#define APP_MAX_PLAY_FILES 32
#define APP_MAX_TONES 32
#define APP_MAX_AVI 32
#define APP_MAX_ARGS 128
#define APP_NO_LIMIT_DURATION 0x7FFFFFFF
#define APP_SIP_PORT_BASE 6060
#define APP_RTP_PORT_BASE 4000

// Front ends of the command interpreter.
enum app_cli_front_end { CLI_FE_CONSOLE = 1, CLI_FE_TELNET = 2 };

struct app_tone_desc {
    short freq1;
    short freq2;
    short on_msec;
    short off_msec;
};

// Per-call state of the application layer.
struct app_call_data {
    pj_timer_entry timer;
    pj_bool_t ringback_on;
    pj_bool_t ring_on;
};

struct app_vid {
    unsigned vid_cnt;
    int vcapture_dev;
    int vrender_dev;
    pj_bool_t in_auto_show;
    pj_bool_t out_auto_transmit;
};

struct app_cli_cfg {
    unsigned cli_fe;  // app_cli_front_end bits
    int telnet_port;
};

struct pjsua_app_config {
    pjsua_config cfg;
    pjsua_logging_config log_cfg;
    pjsua_media_config media_cfg;
    pj_bool_t no_refersub;
    pj_bool_t enable_qos;
    pj_bool_t no_tcp;
    pj_bool_t no_udp;
    pjsua_transport_config udp_cfg;
    pjsua_transport_config rtp_cfg;
    int redir_op;  // pjsip_redirect_op

    unsigned acc_cnt;
    pjsua_acc_config acc_cfg[PJSUA_MAX_ACC];

    unsigned buddy_cnt;
    pjsua_buddy_config buddy_cfg[APP_MAX_BUDDIES];

    app_call_data call_data[PJSUA_MAX_CALLS];

    pj_pool_t* pool;  // strings of the configuration live here

    unsigned codec_cnt;
    pj_str_t codec_arg[APP_MAX_CODEC_NAMES];
    unsigned codec_dis_cnt;
    pj_str_t codec_dis[APP_MAX_CODEC_NAMES];

    pj_bool_t null_audio;
    unsigned wav_count;
    pj_str_t wav_files[APP_MAX_PLAY_FILES];
    unsigned tone_count;
    app_tone_desc tones[APP_MAX_TONES];
    int tone_slots[APP_MAX_TONES];
    int wav_id;
    int wav_port;
    pj_bool_t auto_play;
    pj_bool_t auto_play_hangup;
    pj_bool_t auto_loop;
    pj_bool_t auto_conf;
    pj_str_t rec_file;
    pj_bool_t auto_rec;
    int rec_id;
    int rec_port;
    unsigned auto_answer;
    unsigned duration;  // seconds; APP_NO_LIMIT_DURATION = none

    float mic_level;
    float speaker_level;
    int capture_dev;
    int playback_dev;
    unsigned capture_lat;
    unsigned playback_lat;

    pj_bool_t no_tones;
    int ringback_slot;
    int ringback_cnt;
    void* ringback_port;
    int ring_slot;
    int ring_cnt;
    void* ring_port;

    app_vid vid;
    unsigned aud_cnt;
    unsigned avi_cnt;
    pj_str_t avi[APP_MAX_AVI];
    int avi_def_idx;
    pj_bool_t avi_auto_play;

    pj_bool_t use_cli;
    app_cli_cfg cli_cfg;

    // Options kept only as given.
    int complexity;
    pj_bool_t use_compact_form;
    pj_bool_t no_presence;
    pj_bool_t log_color;
    pj_bool_t log_light_bg;
    pj_bool_t log_no_stderr;
    pj_bool_t stdout_no_buf;
    int stdout_refresh;  // seconds; <= 0 starts no refresh thread
    pj_str_t stdout_refresh_text;
};

// The one configuration record of the process.
extern pjsua_app_config app_config;

// Status codes besides the library's: a plain failure of an option.
#define APP_CONFIG_FAIL (-1)

// Fills defaults, draws the port offset R and parses the arguments. On
// success *uri_arg is the SIP URI to call, or empty. Returns 0, -1 or
// PJ_EINVAL (70004).
pj_status_t app_load_config(int argc, char* argv[], pj_str_t* uri_arg);
// Parses arguments into app_config (defaults must already be set).
pj_status_t app_parse_args(int argc, char* argv[], pj_str_t* uri_arg);

// The application layer marks its first successful run: later loads keep
// the interpreter switch, the front ends and the telnet port.
void app_config_set_running(pj_bool_t running);

// The port offset R (0..1023) of the last load.
unsigned app_config_port_offset(void);

// Text printed by "--help".
const char* app_config_usage_text(void);

// Log writer installed by "--stdout-no-buf": writes and flushes each line.
void app_config_log_writer_nobuf(int level, const char* line, int len);
