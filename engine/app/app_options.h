// The option table of the configuration parser: 109 long options, 67 of
// which take an argument. Each entry carries its group, argument and help
// line (the help text is made from it), how its argument is read, the range
// it must fall in, and the setter that stores it; a scanner over an argument
// vector finds the entries.
#pragma once

#include "engine/app/app_config.h"

#include <string>
#include <vector>

enum app_option_code {
    OPT_CONFIG_FILE = 127,
    OPT_LOG_FILE,
    OPT_LOG_LEVEL,
    OPT_APP_LOG_LEVEL,
    OPT_LOG_APPEND,
    OPT_COLOR,
    OPT_NO_COLOR,
    OPT_LIGHT_BG,
    OPT_NO_STDERR,
    OPT_HELP,
    OPT_VERSION,
    OPT_CLOCK_RATE,
    OPT_SND_CLOCK_RATE,
    OPT_STEREO,
    OPT_NULL_AUDIO,
    OPT_LOCAL_PORT,
    OPT_IP_ADDR,
    OPT_BOUND_ADDR,
    OPT_NO_TCP,
    OPT_NO_UDP,
    OPT_NOREFERSUB,
    OPT_PROXY,
    OPT_OUTBOUND_PROXY,
    OPT_REGISTRAR,
    OPT_REG_TIMEOUT,
    OPT_PUBLISH,
    OPT_MWI,
    OPT_100REL,
    OPT_USE_IMS,
    OPT_ID,
    OPT_CONTACT,
    OPT_CONTACT_PARAMS,
    OPT_CONTACT_URI_PARAMS,
    OPT_AUTO_UPDATE_NAT,
    OPT_DISABLE_STUN,
    OPT_USE_COMPACT_FORM,
    OPT_ACCEPT_REDIRECT,
    OPT_NO_FORCE_LR,
    OPT_REALM,
    OPT_USERNAME,
    OPT_PASSWORD,
    OPT_REG_RETRY_INTERVAL,
    OPT_REG_USE_PROXY,
    OPT_NAMESERVER,
    OPT_STUN_SRV,
    OPT_ADD_BUDDY,
    OPT_OFFER_X_MS_MSG,
    OPT_NO_PRESENCE,
    OPT_AUTO_ANSWER,
    OPT_AUTO_PLAY,
    OPT_AUTO_PLAY_HANGUP,
    OPT_AUTO_REC,
    OPT_AUTO_LOOP,
    OPT_AUTO_CONF,
    OPT_PLAY_FILE,
    OPT_PLAY_TONE,
    OPT_REC_FILE,
    OPT_RTP_PORT,
    OPT_USE_ICE,
    OPT_ICE_REGULAR,
    OPT_USE_TURN,
    OPT_ICE_MAX_HOSTS,
    OPT_ICE_NO_RTCP,
    OPT_TURN_SRV,
    OPT_TURN_TCP,
    OPT_TURN_USER,
    OPT_TURN_PASSWD,
    OPT_USE_SRTP,
    OPT_SRTP_SECURE,
    OPT_ADD_CODEC,
    OPT_DIS_CODEC,
    OPT_COMPLEXITY,
    OPT_QUALITY,
    OPT_PTIME,
    OPT_NO_VAD,
    OPT_EC_TAIL,
    OPT_EC_OPT,
    OPT_ILBC_MODE,
    OPT_RX_DROP_PCT,
    OPT_TX_DROP_PCT,
    OPT_NEXT_ACCOUNT,
    OPT_NEXT_CRED,
    OPT_MAX_CALLS,
    OPT_DURATION,
    OPT_THREAD_CNT,
    OPT_CAPTURE_DEV,
    OPT_PLAYBACK_DEV,
    OPT_CAPTURE_LAT,
    OPT_PLAYBACK_LAT,
    OPT_STDOUT_REFRESH,
    OPT_STDOUT_REFRESH_TEXT,
    OPT_STDOUT_NO_BUF,
    OPT_SND_AUTO_CLOSE,
    OPT_NO_TONES,
    OPT_JB_MAX_SIZE,
    OPT_QOS,
    OPT_TIMER,
    OPT_TIMER_SE,
    OPT_TIMER_MIN_SE,
    OPT_OUTB_RID,
    OPT_VIDEO,
    OPT_EXTRA_AUDIO,
    OPT_VCAPTURE_DEV,
    OPT_VRENDER_DEV,
    OPT_PLAY_AVI,
    OPT_AUTO_PLAY_AVI,
    OPT_USE_CLI,
    OPT_CLI_TELNET_PORT,
    OPT_NO_CLI_CONSOLE,
};

// Groups of the help text, in the order it lists them.
enum app_option_group {
    APP_OPT_GENERAL,
    APP_OPT_LOGGING,
    APP_OPT_ACCOUNT,
    APP_OPT_TRANSPORT,
    APP_OPT_MEDIA,
    APP_OPT_VIDEO,
    APP_OPT_BUDDY,
    APP_OPT_USER_AGENT,
    APP_OPT_GROUP_COUNT,
};

// How the argument is read before the range check and the setter.
enum app_arg_kind {
    APP_ARG_NONE,      // no argument
    APP_ARG_TEXT,      // kept as written
    APP_ARG_UNSIGNED,  // leading decimal digits (none: 0), saturating
    APP_ARG_SIGNED,    // the same after an optional "+" or "-"
    APP_ARG_WHOLE,     // an optional sign and decimal digits, nothing else; any other text fails the range
};

// The closed range a number must fall in; without an error text there is
// no check. Outside it the error is logged and the status ends the parse.
struct app_option_range {
    long lo = 0;
    long hi = 0;
    pj_status_t status = PJ_SUCCESS;
    const char* error = nullptr;
};

// What a setter works on: the configuration and the account being filled
// (which "--next-account" moves on).
struct app_option_target {
    pjsua_app_config& cfg;
    pjsua_acc_config*& acc;
};

// The argument as written and, for numbers, its value.
struct app_option_value {
    const std::string& text;
    long number;
};

// Stores one option; PJ_SUCCESS, or the status that ends the parse.
typedef pj_status_t (*app_option_setter)(app_option_target& t, const app_option_value& v);

struct app_option {
    const char* name;
    app_arg_kind kind;
    int code;
    app_option_group group;
    const char* arg;   // what the help calls the argument; null without one
    const char* help;  // one line; "\n" continues it on the next
    app_option_range range;
    app_option_setter set;  // null: nothing to store here
};

// Sender name of the parser's log lines.
inline constexpr const char* APP_CONFIG_LOG_SENDER = "pjsua_app_config";

// Copies text into the configuration's pool (kept with the configuration).
pj_str_t app_config_dup(const std::string& s);

// The table, in its fixed order.
const std::vector<app_option>& app_option_table();

// One step of the scanner.
struct app_scan_item {
    enum Kind { OPTION, NON_OPTION, BAD } kind;
    int code = 0;                        // OPTION
    const app_option* option = nullptr;  // OPTION
    std::string arg;                     // OPTION with argument, or NON_OPTION text
    std::string text;                    // the argument as written (for messages)
};

// Scans argv[1..] in order: options with their arguments, non-options
// (everything after "--" is a non-option), and arguments that are not valid
// options (unknown, ambiguous, missing or unexpected argument). A unique
// prefix of an option name is accepted.
std::vector<app_scan_item> app_scan_args(const std::vector<std::string>& args);
