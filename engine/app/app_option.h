// One entry of the option table: the option's group, argument and help line
// (the help text is made from them), how its argument is read and the setter
// that stores it. A number's range is in the table of ranges beside it.
#pragma once

#include "engine/app/app_config.h"

#include <string>
#include <vector>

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

// How the argument is read before the setter.
enum app_arg_kind {
    APP_ARG_NONE,     // no argument
    APP_ARG_TEXT,     // kept as written
    APP_ARG_NUMBER,   // an optional sign and decimal digits, nothing else, within the option's range
    APP_ARG_NUMBERS,  // as many such numbers as the option's range row counts, separated by ","
};

// The closed range a number option's argument must fall in. Any other text,
// or a number outside it, logs the error and ends the parse with the status.
struct app_option_range {
    int code;
    long lo;
    long hi;
    pj_status_t status;
    const char* error;
    int count = 1;  // numbers in the argument (APP_ARG_NUMBERS), each in lo..hi
};

// What a setter works on: the configuration and the account being filled
// (which "--next-account" moves on).
struct app_option_target {
    pjsua_app_config& cfg;
    pjsua_acc_config*& acc;
};

// The argument as written and, for numbers, its value (the first of a list)
// and every value of a list in order.
struct app_option_value {
    const std::string& text;
    long number;
    std::vector<long> numbers = {};
};

// Stores one option; PJ_SUCCESS, or the status that ends the parse.
typedef pj_status_t (*app_option_setter)(app_option_target& t, const app_option_value& v);

struct app_option {
    const char* name;
    app_arg_kind kind;
    int code;
    app_option_group group;
    const char* arg;        // what the help calls the argument; null without one
    const char* help;       // one line; "\n" continues it on the next
    app_option_setter set;  // null: nothing to store here
};

// Sender name of the parser's log lines.
inline constexpr const char* APP_CONFIG_LOG_SENDER = "pjsua_app_config";

// Copies text into the configuration's pool (kept with the configuration).
pj_str_t app_config_dup(const std::string& s);
