/*
 * Builds the static tables that the configuration parser reads. The first has one row per long
 * option: its name, argument kind, code, help group, argument and help lines, and a setter that
 * writes the parsed value into an app_option_target. The second has one row per number option,
 * giving its bounds and the status and message to report. Most setters are lambdas made by SET
 * that make one assignment, some are named functions from app_option_setters, and a few rows have
 * none. Both tables are function-local statics, built on the first call and returned by reference,
 * and app_option_range_of finds a number option's bounds row by its code.
 */
#include "engine/app/app_option_table.h"

#include "engine/app/app_option_codes.h"
#include "engine/app/app_option_setters.h"
#include "engine/base/pj_errno.h"

#include <climits>

// Stringizing takes two levels because an argument used with # is not macro-expanded first; the
// extra level expands it. So APP_TEXT_OF(PJSUA_MAX_CALLS) becomes the configured value as a string
// literal instead of the text PJSUA_MAX_CALLS, and the max-calls error line in app_option_ranges
// depends on that.
#define APP_TEXT_OF_(x) #x
#define APP_TEXT_OF(x) APP_TEXT_OF_(x)

// A setter that only stores: the statement, then success.
#define SET(...)                                                                                           \
    []([[maybe_unused]] app_option_target& t, [[maybe_unused]] const app_option_value& v) -> pj_status_t { \
        __VA_ARGS__;                                                                                       \
        return PJ_SUCCESS;                                                                                 \
    }

// Built once, on the first call, and returned by reference, so each row keeps a fixed address for
// the rest of the program. Setters that write through t.acc change only the account it points at
// when they run. Chained assignments such as use-srtp's put one value in both the global config
// and that account, so --use-srtp 2 leaves cfg.cfg.use_srtp and acc->use_srtp both 2. Values are
// cast to int where the bounds row allows negatives (capture-dev -1, vrender-dev -2) and to
// unsigned elsewhere. Repeated switches mostly overwrite, but extra-audio increments aud_cnt and
// no-cli-console clears only the console bit of cli_fe.
const std::vector<app_option>& app_option_table() {
    using namespace app_option_setters;
    // One option a row: name, argument kind, code, group, argument and help
    // line of the help text, range, setter.
    // clang-format off
    static const std::vector<app_option> table = {
        {"config-file",         APP_ARG_TEXT,     OPT_CONFIG_FILE,         APP_OPT_GENERAL,    "file",         "Read further options from a file", nullptr},
        {"log-file",            APP_ARG_TEXT,     OPT_LOG_FILE,            APP_OPT_LOGGING,    "fname",        "Write the log to this file", SET(t.cfg.log_cfg.log_filename = app_config_dup(v.text))},
        {"log-level",           APP_ARG_NUMBER,   OPT_LOG_LEVEL,           APP_OPT_LOGGING,    "N",            "Log level 0 (none) to 6 (everything)", set_log_level},
        {"app-log-level",       APP_ARG_NUMBER,   OPT_APP_LOG_LEVEL,       APP_OPT_LOGGING,    "N",            "Console log level 0 to 6", SET(t.cfg.log_cfg.console_level = static_cast<unsigned>(v.number))},
        {"log-append",          APP_ARG_NONE,     OPT_LOG_APPEND,          APP_OPT_LOGGING,    nullptr,        "Append to the log file instead of replacing it", SET(t.cfg.log_cfg.log_file_flags |= PJ_O_APPEND)},
        {"color",               APP_ARG_NONE,     OPT_COLOR,               APP_OPT_LOGGING,    nullptr,        "Colour the console log", SET(t.cfg.log_color = PJ_TRUE)},
        {"no-color",            APP_ARG_NONE,     OPT_NO_COLOR,            APP_OPT_LOGGING,    nullptr,        "Plain console log", SET(t.cfg.log_color = PJ_FALSE)},
        {"light-bg",            APP_ARG_NONE,     OPT_LIGHT_BG,            APP_OPT_LOGGING,    nullptr,        "Colours for a light console background", SET(t.cfg.log_light_bg = PJ_TRUE)},
        {"no-stderr",           APP_ARG_NONE,     OPT_NO_STDERR,           APP_OPT_LOGGING,    nullptr,        "Do not write the log to standard error", SET(t.cfg.log_no_stderr = PJ_TRUE)},
        {"help",                APP_ARG_NONE,     OPT_HELP,                APP_OPT_GENERAL,    nullptr,        "Show this text and stop", show_help},
        {"version",             APP_ARG_NONE,     OPT_VERSION,             APP_OPT_GENERAL,    nullptr,        "Show the build configuration and stop", show_version},
        {"clock-rate",          APP_ARG_NUMBER,   OPT_CLOCK_RATE,          APP_OPT_MEDIA,      "N",            "Conference clock rate, 8000 to 192000", SET(t.cfg.media_cfg.clock_rate = static_cast<unsigned>(v.number))},
        {"snd-clock-rate",      APP_ARG_NUMBER,   OPT_SND_CLOCK_RATE,      APP_OPT_MEDIA,      "N",            "Sound device clock rate, 8000 to 192000", SET(t.cfg.media_cfg.snd_clock_rate = static_cast<unsigned>(v.number))},
        {"stereo",              APP_ARG_NONE,     OPT_STEREO,              APP_OPT_MEDIA,      nullptr,        "Two audio channels", SET(t.cfg.media_cfg.channel_count = 2)},
        {"null-audio",          APP_ARG_NONE,     OPT_NULL_AUDIO,          APP_OPT_MEDIA,      nullptr,        "No sound device", SET(t.cfg.null_audio = PJ_TRUE)},
        {"local-port",          APP_ARG_NUMBER,   OPT_LOCAL_PORT,          APP_OPT_TRANSPORT,  "port",         "SIP port for UDP and TCP, 1 to 65535 (0: any free port)", SET(t.cfg.udp_cfg.port = static_cast<unsigned>(v.number))},
        {"ip-addr",             APP_ARG_TEXT,     OPT_IP_ADDR,             APP_OPT_TRANSPORT,  "IP",           "Public address to advertise", SET(t.cfg.udp_cfg.public_addr = t.cfg.rtp_cfg.public_addr = app_config_dup(v.text))},
        {"bound-addr",          APP_ARG_TEXT,     OPT_BOUND_ADDR,          APP_OPT_TRANSPORT,  "IP",           "Local address to bind to", SET(t.cfg.udp_cfg.bound_addr = t.cfg.rtp_cfg.bound_addr = app_config_dup(v.text))},
        {"no-tcp",              APP_ARG_NONE,     OPT_NO_TCP,              APP_OPT_TRANSPORT,  nullptr,        "No TCP transport", set_no_tcp},
        {"no-udp",              APP_ARG_NONE,     OPT_NO_UDP,              APP_OPT_TRANSPORT,  nullptr,        "No UDP transport", set_no_udp},
        {"norefersub",          APP_ARG_NONE,     OPT_NOREFERSUB,          APP_OPT_USER_AGENT, nullptr,        "No event subscription with REFER", SET(t.cfg.no_refersub = PJ_TRUE)},
        {"proxy",               APP_ARG_TEXT,     OPT_PROXY,               APP_OPT_ACCOUNT,    "url",          "Proxy of the account (may repeat)", add_proxy},
        {"outbound",            APP_ARG_TEXT,     OPT_OUTBOUND_PROXY,      APP_OPT_TRANSPORT,  "url",          "Outbound proxy for every request (may repeat)", add_outbound_proxy},
        {"registrar",           APP_ARG_TEXT,     OPT_REGISTRAR,           APP_OPT_ACCOUNT,    "url",          "Registrar of the account", set_registrar},
        {"reg-timeout",         APP_ARG_NUMBER,   OPT_REG_TIMEOUT,         APP_OPT_ACCOUNT,    "secs",         "Registration interval, 1 to 3600 s", SET(t.acc->reg_timeout = static_cast<unsigned>(v.number))},
        {"publish",             APP_ARG_NONE,     OPT_PUBLISH,             APP_OPT_ACCOUNT,    nullptr,        "Publish presence", SET(t.acc->publish_enabled = PJ_TRUE)},
        {"mwi",                 APP_ARG_NONE,     OPT_MWI,                 APP_OPT_ACCOUNT,    nullptr,        "Subscribe to message waiting indication", SET(t.acc->mwi_enabled = PJ_TRUE)},
        {"use-100rel",          APP_ARG_NONE,     OPT_100REL,              APP_OPT_ACCOUNT,    nullptr,        "Require reliable provisional responses", SET(t.acc->require_100rel = t.cfg.cfg.require_100rel = PJSUA_100REL_MANDATORY)},
        {"use-ims",             APP_ARG_NONE,     OPT_USE_IMS,             APP_OPT_ACCOUNT,    nullptr,        "Use IMS authentication rules", SET(t.acc->ims_initial_auth = PJ_TRUE)},
        {"id",                  APP_ARG_TEXT,     OPT_ID,                  APP_OPT_ACCOUNT,    "url",          "Identity (From) of the account", set_id},
        {"contact",             APP_ARG_TEXT,     OPT_CONTACT,             APP_OPT_ACCOUNT,    "url",          "Contact to use instead of the one found", set_contact},
        {"contact-params",      APP_ARG_TEXT,     OPT_CONTACT_PARAMS,      APP_OPT_ACCOUNT,    "S",            "Parameters appended to the Contact header", SET(t.acc->contact_params = app_config_dup(v.text))},
        {"contact-uri-params",  APP_ARG_TEXT,     OPT_CONTACT_URI_PARAMS,  APP_OPT_ACCOUNT,    "S",            "Parameters appended to the Contact URI", SET(t.acc->contact_uri_params = app_config_dup(v.text))},
        {"auto-update-nat",     APP_ARG_NUMBER,   OPT_AUTO_UPDATE_NAT,     APP_OPT_ACCOUNT,    "N",            "Rewrite the Contact behind NAT: 0 no, 1 yes, 2 rewrite and re-register", SET(t.acc->allow_contact_rewrite = static_cast<int>(v.number))},
        {"disable-stun",        APP_ARG_NONE,     OPT_DISABLE_STUN,        APP_OPT_ACCOUNT,    nullptr,        "Use no STUN for this account", SET(t.acc->sip_stun_use = t.acc->media_stun_use = PJSUA_STUN_USE_DISABLED)},
        {"use-compact-form",    APP_ARG_NONE,     OPT_USE_COMPACT_FORM,    APP_OPT_TRANSPORT,  nullptr,        "Short header names in SIP messages", SET(t.cfg.use_compact_form = PJ_TRUE)},
        {"accept-redirect",     APP_ARG_NUMBER,   OPT_ACCEPT_REDIRECT,     APP_OPT_TRANSPORT,  "N",            "On 3xx: 0 reject, 1 follow, 2 follow and replace To, 3 ask, 4 stop", SET(t.cfg.redir_op = static_cast<int>(v.number))},
        {"no-force-lr",         APP_ARG_NONE,     OPT_NO_FORCE_LR,         APP_OPT_TRANSPORT,  nullptr,        "Accept strict routing", SET(t.cfg.cfg.force_lr = PJ_FALSE)},
        {"realm",               APP_ARG_TEXT,     OPT_REALM,               APP_OPT_ACCOUNT,    "string",       "Realm of the credential", SET(t.acc->cred_info[t.acc->cred_count].realm = app_config_dup(v.text))},
        {"username",            APP_ARG_TEXT,     OPT_USERNAME,            APP_OPT_ACCOUNT,    "string",       "User name of the credential", set_username},
        {"password",            APP_ARG_TEXT,     OPT_PASSWORD,            APP_OPT_ACCOUNT,    "string",       "Password of the credential", set_password},
        {"rereg-delay",         APP_ARG_NUMBER,   OPT_REG_RETRY_INTERVAL,  APP_OPT_ACCOUNT,    "secs",         "Seconds before expiry to refresh a registration, 0 to 86400", SET(t.acc->reg_retry_interval = static_cast<unsigned>(v.number))},
        {"reg-use-proxy",       APP_ARG_NUMBER,   OPT_REG_USE_PROXY,       APP_OPT_ACCOUNT,    "N",            "Route REGISTER through: 0 no proxy, 1 outbound proxies,\n2 account proxies, 3 both", SET(t.acc->reg_use_proxy = static_cast<unsigned>(v.number))},
        {"nameserver",          APP_ARG_TEXT,     OPT_NAMESERVER,          APP_OPT_TRANSPORT,  "NS",           "DNS server to use (may repeat)", add_nameserver},
        {"stun-srv",            APP_ARG_TEXT,     OPT_STUN_SRV,            APP_OPT_TRANSPORT,  "host",         "STUN server (may repeat)", add_stun_server},
        {"add-buddy",           APP_ARG_TEXT,     OPT_ADD_BUDDY,           APP_OPT_BUDDY,      "url",          "Add a buddy (may repeat)", add_buddy},
        {"offer-x-ms-msg",      APP_ARG_NONE,     OPT_OFFER_X_MS_MSG,      APP_OPT_BUDDY,      nullptr,        "Accepted for compatibility; no effect", nullptr},
        {"no-presence",         APP_ARG_NONE,     OPT_NO_PRESENCE,         APP_OPT_BUDDY,      nullptr,        "Do not subscribe to presence", SET(t.cfg.no_presence = PJ_TRUE)},
        {"auto-answer",         APP_ARG_NUMBER,   OPT_AUTO_ANSWER,         APP_OPT_USER_AGENT, "code",         "Answer incoming calls with this code, 100 to 699", SET(t.cfg.auto_answer = static_cast<unsigned>(v.number))},
        {"auto-play",           APP_ARG_NONE,     OPT_AUTO_PLAY,           APP_OPT_MEDIA,      nullptr,        "Play the file to every call", SET(t.cfg.auto_play = PJ_TRUE)},
        {"auto-play-hangup",    APP_ARG_NONE,     OPT_AUTO_PLAY_HANGUP,    APP_OPT_MEDIA,      nullptr,        "Hang up when the file has played", SET(t.cfg.auto_play_hangup = PJ_TRUE)},
        {"auto-rec",            APP_ARG_NONE,     OPT_AUTO_REC,            APP_OPT_MEDIA,      nullptr,        "Record every call", SET(t.cfg.auto_rec = PJ_TRUE)},
        {"auto-loop",           APP_ARG_NONE,     OPT_AUTO_LOOP,           APP_OPT_MEDIA,      nullptr,        "Send each call's audio back to it", SET(t.cfg.auto_loop = PJ_TRUE)},
        {"auto-conf",           APP_ARG_NONE,     OPT_AUTO_CONF,           APP_OPT_MEDIA,      nullptr,        "Join every call to the conference", SET(t.cfg.auto_conf = PJ_TRUE)},
        {"play-file",           APP_ARG_TEXT,     OPT_PLAY_FILE,           APP_OPT_MEDIA,      "file",         "Register a WAV file to play (may repeat)", add_play_file},
        {"play-tone",           APP_ARG_NUMBERS,  OPT_PLAY_TONE,           APP_OPT_MEDIA,      "F1,F2,ON,OFF", "Register a tone to play (may repeat): Hz, Hz, ms on, ms off, each 0 to 32767", add_play_tone},
        {"rec-file",            APP_ARG_TEXT,     OPT_REC_FILE,            APP_OPT_MEDIA,      "file",         "File to record into", SET(t.cfg.rec_file = app_config_dup(v.text))},
        {"rtp-port",            APP_ARG_NUMBER,   OPT_RTP_PORT,            APP_OPT_MEDIA,      "N",            "First RTP port, 1 to 65535 (0 picks one at random)", set_rtp_port},
        {"use-ice",             APP_ARG_NONE,     OPT_USE_ICE,             APP_OPT_MEDIA,      nullptr,        "Use ICE", SET(t.cfg.media_cfg.enable_ice = t.acc->ice_cfg.enable_ice = PJ_TRUE)},
        {"ice-regular",         APP_ARG_NONE,     OPT_ICE_REGULAR,         APP_OPT_MEDIA,      nullptr,        "Regular ICE nomination", SET(t.acc->ice_cfg.ice_aggressive = PJ_FALSE)},
        {"use-turn",            APP_ARG_NONE,     OPT_USE_TURN,            APP_OPT_MEDIA,      nullptr,        "Use TURN relay", SET(t.cfg.media_cfg.enable_turn = t.acc->turn_cfg.enable_turn = PJ_TRUE)},
        {"ice-max-hosts",       APP_ARG_NUMBER,   OPT_ICE_MAX_HOSTS,       APP_OPT_MEDIA,      "N",            "Largest number of host candidates (-1: no limit)", SET(t.cfg.media_cfg.ice_max_host_cands = t.acc->ice_cfg.ice_max_host_cands = static_cast<int>(v.number))},
        {"ice-no-rtcp",         APP_ARG_NONE,     OPT_ICE_NO_RTCP,         APP_OPT_MEDIA,      nullptr,        "No RTCP component in ICE", SET(t.cfg.media_cfg.ice_no_rtcp = t.acc->ice_cfg.ice_no_rtcp = PJ_TRUE)},
        {"turn-srv",            APP_ARG_TEXT,     OPT_TURN_SRV,            APP_OPT_MEDIA,      "host",         "TURN server", SET(t.cfg.media_cfg.turn_server = t.acc->turn_cfg.turn_server = app_config_dup(v.text))},
        {"turn-tcp",            APP_ARG_NONE,     OPT_TURN_TCP,            APP_OPT_MEDIA,      nullptr,        "Reach the TURN server over TCP", SET(t.cfg.media_cfg.turn_conn_type = t.acc->turn_cfg.turn_conn_type = PJ_TURN_TP_TCP)},
        {"turn-user",           APP_ARG_TEXT,     OPT_TURN_USER,           APP_OPT_MEDIA,      "name",         "TURN user name", set_turn_user},
        {"turn-passwd",         APP_ARG_TEXT,     OPT_TURN_PASSWD,         APP_OPT_MEDIA,      "pwd",          "TURN password", set_turn_password},
        {"use-srtp",            APP_ARG_NUMBER,   OPT_USE_SRTP,            APP_OPT_ACCOUNT,    "N",            "SRTP use: 0 off, 1 optional, 2 mandatory, 3 optional by duplicated offer", SET(t.cfg.cfg.use_srtp = t.acc->use_srtp = static_cast<int>(v.number))},
        {"srtp-secure",         APP_ARG_NUMBER,   OPT_SRTP_SECURE,         APP_OPT_ACCOUNT,    "N",            "SRTP needs secure signalling: 0 no, 1 TLS, 2 SIPS", SET(t.cfg.cfg.srtp_secure_signaling = t.acc->srtp_secure_signaling = static_cast<int>(v.number))},
        {"add-codec",           APP_ARG_TEXT,     OPT_ADD_CODEC,           APP_OPT_MEDIA,      "name",         "Prefer this codec (may repeat)", add_codec},
        {"dis-codec",           APP_ARG_TEXT,     OPT_DIS_CODEC,           APP_OPT_MEDIA,      "name",         "Disable every codec whose id starts with name (may repeat)", disable_codec},
        {"complexity",          APP_ARG_NUMBER,   OPT_COMPLEXITY,          APP_OPT_MEDIA,      "N",            "Codec complexity 0 to 10", SET(t.cfg.complexity = static_cast<int>(v.number))},
        {"quality",             APP_ARG_NUMBER,   OPT_QUALITY,             APP_OPT_MEDIA,      "N",            "Codec quality 0 to 10", SET(t.cfg.media_cfg.quality = static_cast<unsigned>(v.number))},
        {"ptime",               APP_ARG_NUMBER,   OPT_PTIME,               APP_OPT_MEDIA,      "MSEC",         "Packet time, 10 to 1000 ms", SET(t.cfg.media_cfg.ptime = static_cast<unsigned>(v.number))},
        {"no-vad",              APP_ARG_NONE,     OPT_NO_VAD,              APP_OPT_MEDIA,      nullptr,        "No silence detection", SET(t.cfg.media_cfg.no_vad = PJ_TRUE)},
        {"ec-tail",             APP_ARG_NUMBER,   OPT_EC_TAIL,             APP_OPT_MEDIA,      "MSEC",         "Echo canceller tail length, 0 to 1000 ms", SET(t.cfg.media_cfg.ec_tail_len = static_cast<unsigned>(v.number))},
        {"ec-opt",              APP_ARG_NUMBER,   OPT_EC_OPT,              APP_OPT_MEDIA,      "N",            "Echo canceller choice, 0 to 3", SET(t.cfg.media_cfg.ec_options = static_cast<unsigned>(v.number))},
        {"ilbc-mode",           APP_ARG_NUMBER,   OPT_ILBC_MODE,           APP_OPT_MEDIA,      "MODE",         "iLBC mode, 20 or 30", set_ilbc_mode},
        {"rx-drop-pct",         APP_ARG_NUMBER,   OPT_RX_DROP_PCT,         APP_OPT_MEDIA,      "N",            "Drop this percentage of received packets, 0 to 100 (tests)", SET(t.cfg.media_cfg.rx_drop_pct = static_cast<unsigned>(v.number))},
        {"tx-drop-pct",         APP_ARG_NUMBER,   OPT_TX_DROP_PCT,         APP_OPT_MEDIA,      "N",            "Drop this percentage of sent packets, 0 to 100 (tests)", SET(t.cfg.media_cfg.tx_drop_pct = static_cast<unsigned>(v.number))},
        {"next-account",        APP_ARG_NONE,     OPT_NEXT_ACCOUNT,        APP_OPT_ACCOUNT,    nullptr,        "Start the next account", next_account},
        {"next-cred",           APP_ARG_NONE,     OPT_NEXT_CRED,           APP_OPT_ACCOUNT,    nullptr,        "Start the next credential of the account", next_credential},
        {"max-calls",           APP_ARG_NUMBER,   OPT_MAX_CALLS,           APP_OPT_USER_AGENT, "N",            "Calls at a time (this build allows 1)", SET(t.cfg.cfg.max_calls = static_cast<unsigned>(v.number))},
        {"duration",            APP_ARG_NUMBER,   OPT_DURATION,            APP_OPT_USER_AGENT, "SEC",          "Longest call, 0 to 2147483647 s (the largest: no limit)", SET(t.cfg.duration = static_cast<unsigned>(v.number))},
        {"thread-cnt",          APP_ARG_NUMBER,   OPT_THREAD_CNT,          APP_OPT_USER_AGENT, "N",            "Worker threads, 0 to 128", SET(t.cfg.cfg.thread_cnt = static_cast<unsigned>(v.number))},
        {"capture-dev",         APP_ARG_NUMBER,   OPT_CAPTURE_DEV,         APP_OPT_MEDIA,      "id",           "Capture device index (-1: the system's default)", SET(t.cfg.capture_dev = static_cast<int>(v.number))},
        {"playback-dev",        APP_ARG_NUMBER,   OPT_PLAYBACK_DEV,        APP_OPT_MEDIA,      "id",           "Playback device index (-1: the system's default)", SET(t.cfg.playback_dev = static_cast<int>(v.number))},
        {"capture-lat",         APP_ARG_NUMBER,   OPT_CAPTURE_LAT,         APP_OPT_MEDIA,      "N",            "Capture latency, 0 (the default) to 10000 ms", SET(t.cfg.capture_lat = static_cast<unsigned>(v.number))},
        {"playback-lat",        APP_ARG_NUMBER,   OPT_PLAYBACK_LAT,        APP_OPT_MEDIA,      "N",            "Playback latency, 0 (the default) to 10000 ms", SET(t.cfg.playback_lat = static_cast<unsigned>(v.number))},
        {"stdout-refresh",      APP_ARG_NUMBER,   OPT_STDOUT_REFRESH,      APP_OPT_USER_AGENT, "N",            "Refresh the console every N s, up to 86400 (-1 never)", SET(t.cfg.stdout_refresh = static_cast<int>(v.number))},
        {"stdout-refresh-text", APP_ARG_TEXT,     OPT_STDOUT_REFRESH_TEXT, APP_OPT_USER_AGENT, "text",         "Text of the console refresh", SET(t.cfg.stdout_refresh_text = app_config_dup(v.text))},
        {"stdout-no-buf",       APP_ARG_NONE,     OPT_STDOUT_NO_BUF,       APP_OPT_USER_AGENT, nullptr,        "Unbuffered standard output", set_stdout_no_buf},
        {"snd-auto-close",      APP_ARG_NUMBER,   OPT_SND_AUTO_CLOSE,      APP_OPT_MEDIA,      "N",            "Close the idle sound device after N s, up to 86400 (-1 never)", SET(t.cfg.media_cfg.snd_auto_close_time = static_cast<int>(v.number))},
        {"no-tones",            APP_ARG_NONE,     OPT_NO_TONES,            APP_OPT_MEDIA,      nullptr,        "Play no ring or ringback tones", SET(t.cfg.no_tones = PJ_TRUE)},
        {"jb-max-size",         APP_ARG_NUMBER,   OPT_JB_MAX_SIZE,         APP_OPT_MEDIA,      "N",            "Largest jitter buffer, up to 10000 frames (-1: the default)", SET(t.cfg.media_cfg.jb_max = static_cast<int>(v.number))},
        {"set-qos",             APP_ARG_NONE,     OPT_QOS,                 APP_OPT_TRANSPORT,  nullptr,        "Mark SIP and media packets as voice", set_qos},
        {"use-timer",           APP_ARG_NUMBER,   OPT_TIMER,               APP_OPT_ACCOUNT,    "N",            "Session timers: 0 inactive, 1 optional, 2 required, 3 always", SET(t.cfg.cfg.use_timer = t.acc->use_timer = static_cast<int>(v.number))},
        {"timer-se",            APP_ARG_NUMBER,   OPT_TIMER_SE,            APP_OPT_ACCOUNT,    "N",            "Session expiry, at least 90 s", SET(t.cfg.cfg.timer_setting.sess_expires = t.acc->timer_setting.sess_expires = static_cast<unsigned>(v.number))},
        {"timer-min-se",        APP_ARG_NUMBER,   OPT_TIMER_MIN_SE,        APP_OPT_ACCOUNT,    "N",            "Smallest session expiry, at least 90 s", SET(t.cfg.cfg.timer_setting.min_se = t.acc->timer_setting.min_se = static_cast<unsigned>(v.number))},
        {"outb-rid",            APP_ARG_TEXT,     OPT_OUTB_RID,            APP_OPT_ACCOUNT,    "string",       "Registration id for outbound connections", SET(t.acc->rfc5626_reg_id = app_config_dup(v.text))},
        {"video",               APP_ARG_NONE,     OPT_VIDEO,               APP_OPT_VIDEO,      nullptr,        "Enable video", set_video},
        {"extra-audio",         APP_ARG_NONE,     OPT_EXTRA_AUDIO,         APP_OPT_MEDIA,      nullptr,        "One more audio stream per call", SET(t.cfg.aud_cnt++)},
        {"vcapture-dev",        APP_ARG_NUMBER,   OPT_VCAPTURE_DEV,        APP_OPT_VIDEO,      "id",           "Video capture device index (-1: the default)", SET(t.cfg.vid.vcapture_dev = t.acc->vid_cap_dev = static_cast<int>(v.number))},
        {"vrender-dev",         APP_ARG_NUMBER,   OPT_VRENDER_DEV,         APP_OPT_VIDEO,      "id",           "Video render device index (-2: the default)", SET(t.cfg.vid.vrender_dev = t.acc->vid_rend_dev = static_cast<int>(v.number))},
        {"play-avi",            APP_ARG_TEXT,     OPT_PLAY_AVI,            APP_OPT_VIDEO,      "file",         "Register an AVI file to play (may repeat)", add_avi},
        {"auto-play-avi",       APP_ARG_NONE,     OPT_AUTO_PLAY_AVI,       APP_OPT_VIDEO,      nullptr,        "Play the AVI file to every call", SET(t.cfg.avi_auto_play = PJ_TRUE)},
        {"use-cli",             APP_ARG_NONE,     OPT_USE_CLI,             APP_OPT_USER_AGENT, nullptr,        "Run the command interpreter", SET(t.cfg.use_cli = PJ_TRUE)},
        {"cli-telnet-port",     APP_ARG_NUMBER,   OPT_CLI_TELNET_PORT,     APP_OPT_USER_AGENT, "N",            "Interpreter over telnet on this port, 1 to 65535 (0: any free port)", set_cli_telnet_port},
        {"no-cli-console",      APP_ARG_NONE,     OPT_NO_CLI_CONSOLE,      APP_OPT_USER_AGENT, nullptr,        "No interpreter on the console", SET(t.cfg.cli_cfg.cli_fe &= ~static_cast<unsigned>(CLI_FE_CONSOLE))},
    };
    // clang-format on
    return table;
}

// Built once and returned by reference, like the option table. A row is found only by its code, so
// it applies to the option table row with the same OPT_ code. The play-tone row is the only one
// with a trailing 4, which matches the four comma-separated numbers of its F1,F2,ON,OFF argument;
// every other row leaves that field at its default. Each row chooses between two failure statuses,
// PJ_EINVAL and APP_CONFIG_FAIL. The max-calls message is joined at compile time from adjacent
// string literals around APP_TEXT_OF(PJSUA_MAX_CALLS).
const std::vector<app_option_range>& app_option_ranges() {
    // One number option a row: its code, the lowest and highest value it
    // takes, and the status and error line that end the parse otherwise.
    // clang-format off
    static const std::vector<app_option_range> ranges = {
        {OPT_LOG_LEVEL,          0,      6,                     PJ_EINVAL,       "Error: expecting integer value 0-6 for --log-level"},
        {OPT_APP_LOG_LEVEL,      0,      6,                     PJ_EINVAL,       "Error: expecting integer value 0-6 for --app-log-level"},
        {OPT_CLOCK_RATE,         8000,   192000,                APP_CONFIG_FAIL, "Error: expecting value between 8000-192000 for conference clock rate"},
        {OPT_SND_CLOCK_RATE,     8000,   192000,                APP_CONFIG_FAIL, "Error: expecting value between 8000-192000 for sound device clock rate"},
        {OPT_LOCAL_PORT,         0,      65535,                 APP_CONFIG_FAIL, "Error: expecting integer value for --local-port (0-65535, 0: any free port)"},
        {OPT_REG_TIMEOUT,        1,      3600,                  PJ_EINVAL,       "Error: invalid value for --reg-timeout (expecting 1-3600)"},
        {OPT_AUTO_UPDATE_NAT,    0,      2,                     APP_CONFIG_FAIL, "Error: invalid --auto-update-nat (expecting 0-2)"},
        {OPT_ACCEPT_REDIRECT,    0,      4,                     PJ_EINVAL,       "Error: accept-redirect value (expecting 0-4)"},
        {OPT_REG_RETRY_INTERVAL, 0,      86400,                 APP_CONFIG_FAIL, "Error: invalid --rereg-delay (expecting 0-86400)"},
        {OPT_REG_USE_PROXY,      0,      3,                     PJ_EINVAL,       "Error: invalid --reg-use-proxy value (expecting 0-3)"},
        {OPT_AUTO_ANSWER,        100,    699,                   APP_CONFIG_FAIL, "Error: invalid code in --auto-answer (expecting 100-699)"},
        {OPT_RTP_PORT,           0,      65535,                 APP_CONFIG_FAIL, "Error: rtp-port argument value (expecting 1-65535, or 0 for a random port)"},
        {OPT_ICE_MAX_HOSTS,      -1,     INT_MAX,               APP_CONFIG_FAIL, "Error: invalid --ice-max-hosts (expecting -1 or more)"},
        {OPT_USE_SRTP,           0,      3,                     APP_CONFIG_FAIL, "Error: invalid --use-srtp option (expecting 0-3)"},
        {OPT_SRTP_SECURE,        0,      2,                     APP_CONFIG_FAIL, "Error: invalid --srtp-secure option (expecting 0-2)"},
        {OPT_COMPLEXITY,         0,      10,                    APP_CONFIG_FAIL, "Error: invalid --complexity (expecting 0-10)"},
        {OPT_QUALITY,            0,      10,                    APP_CONFIG_FAIL, "Error: invalid --quality (expecting 0-10)"},
        {OPT_PTIME,              10,     1000,                  APP_CONFIG_FAIL, "Error: invalid --ptime option (expecting 10-1000)"},
        {OPT_EC_TAIL,            0,      1000,                  APP_CONFIG_FAIL, "Error: invalid --ec-tail (expecting 0-1000)"},
        {OPT_EC_OPT,             0,      3,                     APP_CONFIG_FAIL, "Error: invalid --ec-opt (expecting 0-3)"},
        {OPT_ILBC_MODE,          20,     30,                    APP_CONFIG_FAIL, "Error: invalid --ilbc-mode (expecting 20 or 30)"},
        {OPT_RX_DROP_PCT,        0,      100,                   APP_CONFIG_FAIL, "Error: invalid --rx-drop-pct (expecting 0-100)"},
        {OPT_TX_DROP_PCT,        0,      100,                   APP_CONFIG_FAIL, "Error: invalid --tx-drop-pct (expecting 0-100)"},
        {OPT_MAX_CALLS,          1,      PJSUA_MAX_CALLS,       APP_CONFIG_FAIL, "Error: maximum call setting exceeds compile time limit (PJSUA_MAX_CALLS=" APP_TEXT_OF(PJSUA_MAX_CALLS) ")"},
        {OPT_PLAY_TONE,          0,      SHRT_MAX,              APP_CONFIG_FAIL, "Error: expecting f1,f2,on,off for --play-tone (each 0-32767)", 4},
        {OPT_DURATION,           0,      APP_NO_LIMIT_DURATION, APP_CONFIG_FAIL, "Error: invalid --duration (expecting 0-2147483647 seconds)"},
        {OPT_THREAD_CNT,         0,      128,                   APP_CONFIG_FAIL, "Error: invalid --thread-cnt option (expecting 0-128)"},
        {OPT_CAPTURE_DEV,        -1,     INT_MAX,               APP_CONFIG_FAIL, "Error: expecting a device index or -1 for --capture-dev"},
        {OPT_PLAYBACK_DEV,       -1,     INT_MAX,               APP_CONFIG_FAIL, "Error: expecting a device index or -1 for --playback-dev"},
        {OPT_CAPTURE_LAT,        0,      10000,                 APP_CONFIG_FAIL, "Error: invalid --capture-lat (expecting 0-10000)"},
        {OPT_PLAYBACK_LAT,       0,      10000,                 APP_CONFIG_FAIL, "Error: invalid --playback-lat (expecting 0-10000)"},
        {OPT_STDOUT_REFRESH,     -1,     86400,                 APP_CONFIG_FAIL, "Error: invalid --stdout-refresh (expecting -1-86400)"},
        {OPT_SND_AUTO_CLOSE,     -1,     86400,                 APP_CONFIG_FAIL, "Error: invalid --snd-auto-close (expecting -1-86400)"},
        {OPT_JB_MAX_SIZE,        -1,     10000,                 APP_CONFIG_FAIL, "Error: invalid --jb-max-size (expecting -1-10000)"},
        {OPT_TIMER,              0,      3,                     PJ_EINVAL,       "Error: expecting integer value 0-3 for --use-timer"},
        {OPT_TIMER_SE,           90,     INT_MAX,               PJ_EINVAL,       "Error: invalid value for --timer-se (expecting higher than 90)"},
        {OPT_TIMER_MIN_SE,       90,     INT_MAX,               PJ_EINVAL,       "Error: invalid value for --timer-min-se (expecting higher than 90)"},
        {OPT_VCAPTURE_DEV,       -1,     INT_MAX,               APP_CONFIG_FAIL, "Error: expecting a device index or -1 for --vcapture-dev"},
        {OPT_VRENDER_DEV,        -2,     INT_MAX,               APP_CONFIG_FAIL, "Error: expecting a device index or -2 for --vrender-dev"},
        {OPT_CLI_TELNET_PORT,    0,      65535,                 APP_CONFIG_FAIL, "Error: invalid --cli-telnet-port (expecting 0-65535, 0: any free port)"},
    };
    // clang-format on
    return ranges;
}

// Scans the rows in table order, so the cost grows with the row count, and if a code were listed
// twice the first row would win. The returned pointer points into the static vector and stays
// valid for the program's life; the caller owns nothing.
const app_option_range* app_option_range_of(int code) {
    // The loop variable must bind by const reference so that &r is the element inside the static
    // vector. A by-value copy would leave the returned pointer dangling once the loop ends.
    for (const app_option_range& r : app_option_ranges())
        if (r.code == code) return &r;
    // Text and switch codes such as OPT_LOG_FILE or OPT_STEREO have no bounds row and end here, as
    // does any code the table lacks.
    return nullptr;
}

#undef SET
#undef APP_TEXT_OF
#undef APP_TEXT_OF_
