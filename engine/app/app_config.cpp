/*
 * Builds the global SIP application configuration from defaults plus the command line and any
 * configuration files it names. app_load_config draws a random port offset, resets every field
 * with set_defaults, then calls app_parse_args. app_parse_args expands configuration files first,
 * then applies each option in order through the option table's setters, which write into
 * app_config and the account being filled. It finally takes at most one call URI and closes the
 * account and credential counts. All strings are copied into app_config.pool, so the pool must
 * exist before any copy.
 */
#include "engine/app/app_config.h"

#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/base/pj_rand.h"
#include "engine/base/pj_version.h"
#include "engine/app/app_config_file.h"
#include "engine/app/app_options.h"
#include "engine/app/sip_uri_check.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Holds the configuration every option setter writes into; its pool outlives each reset.
pjsua_app_config app_config;

namespace {

const char* const THIS_FILE = APP_CONFIG_LOG_SENDER;

// Set from outside while the application runs, so a reload keeps the command-line interface
// settings in use.
pj_bool_t g_running = PJ_FALSE;
unsigned g_port_offset = 0;
pj_pool_t* g_own_pool = nullptr;

// An optional sign and at least one decimal digit, nothing before or after;
// false for any other text and for a value no long holds.
bool read_whole(const std::string& s, long* out) {
    // Skips a leading sign: "+42" starts at index 1 and yields 42; "-" alone or "" returns false.
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i == s.size()) return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        // Rejects the digit before v * 10 + d could pass LONG_MAX, so an over-long number fails
        // instead of wrapping.
        if (v > (LONG_MAX - (c - '0')) / 10) return false;
        v = v * 10 + (c - '0');
    }
    *out = s[0] == '-' ? -v : v;
    return true;
}

void ensure_pool() {
    if (!app_config.pool) {
        // The pool is created once and reused by later reloads, not freed here.
        if (!g_own_pool) g_own_pool = pj_pool_create("pjsua-app-config", 4000, 4000);
        app_config.pool = g_own_pool;
    }
}

void set_defaults() {
    ensure_pool();
    pj_pool_t* pool = app_config.pool;
    // The memset zeroes the pool pointer too, so it is saved first and restored before
    // app_config_dup needs it.
    std::memset(&app_config, 0, sizeof(app_config));
    app_config.pool = pool;
    pjsua_app_config* cfg = &app_config;

    pjsua_config_default(&cfg->cfg);
    char ua[200];
    std::snprintf(ua, sizeof(ua), "PJSUA v%s %s", pj_get_version(), pj_get_sys_info_text());
    cfg->cfg.user_agent = app_config_dup(ua);

    pjsua_logging_config_default(&cfg->log_cfg);
    pjsua_media_config_default(&cfg->media_cfg);
    pjsua_transport_config_default(&cfg->udp_cfg);
    // The SIP and RTP ports are shifted by the offset drawn beforehand, so draw_port_offset must
    // run before this.
    cfg->udp_cfg.port = APP_SIP_PORT_BASE + g_port_offset;
    pjsua_transport_config_default(&cfg->rtp_cfg);
    cfg->rtp_cfg.port = APP_RTP_PORT_BASE + g_port_offset;
    cfg->redir_op = PJSIP_REDIRECT_ACCEPT_REPLACE;
    cfg->duration = APP_NO_LIMIT_DURATION;
    cfg->wav_id = PJSUA_INVALID_ID;
    cfg->rec_id = PJSUA_INVALID_ID;
    cfg->wav_port = PJSUA_INVALID_ID;
    cfg->rec_port = PJSUA_INVALID_ID;
    for (auto& slot : cfg->tone_slots) slot = PJSUA_INVALID_ID;
    cfg->mic_level = cfg->speaker_level = 1.0f;
    cfg->capture_dev = PJSUA_INVALID_ID;
    cfg->playback_dev = PJSUA_INVALID_ID;
    cfg->capture_lat = PJMEDIA_SND_DEFAULT_REC_LATENCY;
    cfg->playback_lat = PJMEDIA_SND_DEFAULT_PLAY_LATENCY;
    cfg->ringback_slot = PJSUA_INVALID_ID;
    cfg->ring_slot = PJSUA_INVALID_ID;
    for (auto& acc : cfg->acc_cfg) pjsua_acc_config_default(&acc);
    for (auto& buddy : cfg->buddy_cfg) pjsua_buddy_config_default(&buddy);
    cfg->vid.vcapture_dev = -1;
    cfg->vid.vrender_dev = -2;
    cfg->aud_cnt = 1;
    cfg->avi_def_idx = PJSUA_INVALID_ID;
    cfg->use_cli = PJ_FALSE;
    cfg->cli_cfg.cli_fe = CLI_FE_CONSOLE;
    cfg->cli_cfg.telnet_port = 0;
    cfg->stdout_refresh = -1;
    cfg->stdout_refresh_text = app_config_dup("STDOUT_REFRESH");
}

void draw_port_offset() {
    pj_time_val now;
    pj_gettimeofday(&now);
    pj_srand(static_cast<unsigned>(now.msec));
    // Seeded from the current milliseconds, giving an offset from 0 to 1023.
    g_port_offset = static_cast<unsigned>(pj_rand()) % 1024;
}

// A number option's argument through its row of the range table: a whole
// number within the row's bounds, or the row's error ends the parse.
pj_status_t read_number(const app_option& o, const std::string& arg, long* number) {
    // An option of a numeric kind without a range row is an error.
    const app_option_range* range = app_option_range_of(o.code);
    if (!range) {
        PJ_LOG(1, (THIS_FILE, "Error: --%s has no range", o.name));
        return APP_CONFIG_FAIL;
    }
    // Both bounds are inclusive; on failure the row's own status is returned, not a generic one.
    if (read_whole(arg, number) && *number >= range->lo && *number <= range->hi) return PJ_SUCCESS;
    PJ_LOG(1, (THIS_FILE, "%s, not \"%s\"", range->error, arg.c_str()));
    return range->status;
}

// A list option's argument: exactly the row's count of whole numbers,
// separated by ",", each within the row's bounds.
pj_status_t read_numbers(const app_option& o, const std::string& arg, std::vector<long>* numbers) {
    const app_option_range* range = app_option_range_of(o.code);
    if (!range) {
        PJ_LOG(1, (THIS_FILE, "Error: --%s has no range", o.name));
        return APP_CONFIG_FAIL;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = arg.find(',', start);
        long value = 0;
        // Takes the text up to the next comma, or to the end; an empty part such as the tail of
        // "10," fails read_whole.
        const std::string part = arg.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!read_whole(part, &value) || value < range->lo || value > range->hi) break;
        numbers->push_back(value);
        if (comma == std::string::npos) {
            // The count must match exactly: with a count of 2, "10,20" succeeds, while "10,20,30"
            // reads all three values and then fails here.
            if (numbers->size() == static_cast<std::size_t>(range->count)) return PJ_SUCCESS;
            break;
        }
        start = comma + 1;
    }
    PJ_LOG(1, (THIS_FILE, "%s, not \"%s\"", range->error, arg.c_str()));
    return range->status;
}

// Reads the argument as the option's kind says and stores it.
pj_status_t apply_option(const app_option& o, const std::string& arg, pjsua_acc_config*& cur_acc) {
    app_option_value value{arg, 0};
    pj_status_t status = PJ_SUCCESS;
    if (o.kind == APP_ARG_NUMBER) status = read_number(o, arg, &value.number);
    if (o.kind == APP_ARG_NUMBERS) {
        status = read_numbers(o, arg, &value.numbers);
        // Setters that need one number see the list's first value.
        if (status == PJ_SUCCESS) value.number = value.numbers.front();
    }
    if (status != PJ_SUCCESS) return status;
    // An option without a setter is only checked, never stored.
    if (!o.set) return PJ_SUCCESS;
    app_option_target target{app_config, cur_acc};
    return o.set(target, value);
}

pj_status_t check_accounts() {
    pjsua_app_config* cfg = &app_config;
    // The account still being filled at index acc_cnt counts only if an id was set for it; the
    // same rule applies to its pending credential below.
    if (cfg->acc_cfg[cfg->acc_cnt].id.slen) cfg->acc_cnt++;
    for (unsigned i = 0; i < cfg->acc_cnt; ++i) {
        pjsua_acc_config* acc = &cfg->acc_cfg[i];
        if (acc->cred_info[acc->cred_count].username.slen) acc->cred_count++;
        if (acc->cred_count && acc->ims_initial_auth) {
            for (unsigned k = 0; k < acc->cred_count; ++k) {
                const pjsip_cred_info& cred = acc->cred_info[k];
                // With IMS initial authentication, a realm beginning with '*' is refused, and each
                // username must contain '@'.
                if (cred.realm.slen > 0 && cred.realm.ptr[0] == '*') {
                    PJ_LOG(1, (THIS_FILE, "Error: cannot use '*' as realm with IMS"));
                    return PJ_EINVAL;
                }
                if (!cred.username.ptr ||
                    !std::memchr(cred.username.ptr, '@', static_cast<size_t>(cred.username.slen))) {
                    PJ_LOG(1, (THIS_FILE, "Error: Username for authentication must be in user@domain format with IMS"));
                    return PJ_EINVAL;
                }
            }
        }
    }
    return PJ_SUCCESS;
}

}  // namespace

pj_str_t app_config_dup(const std::string& s) {
    pj_str_t out;
    // The copy lives in app_config.pool and ends with a null byte, so it stays valid until the
    // pool goes.
    pj_strdup2_with_null(app_config.pool, &out, s.c_str());
    return out;
}

pj_status_t app_parse_args(int argc, char* argv[], pj_str_t* uri_arg) {
    ensure_pool();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    if (args.empty()) args.emplace_back("pjsua");

    // First pass: each configuration file puts its arguments in front.
    const std::vector<std::string> command_line = args;
    for (const auto& item : app_scan_args(command_line)) {
        if (item.kind != app_scan_item::OPTION || item.code != OPT_CONFIG_FILE) continue;
        std::vector<std::string> from_file;
        const pj_status_t status = app_read_config_file(item.arg.c_str(), args, from_file);
        if (status != PJ_SUCCESS) return status;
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
            // Parsing stops at the first bad argument or failing option, leaving the options
            // already applied in place.
            PJ_LOG(1, (THIS_FILE, "Argument \"%s\" is not valid. Use --help to see help", item.text.c_str()));
            return APP_CONFIG_FAIL;
        }
        const pj_status_t status = apply_option(*item.option, item.arg, cur_acc);
        if (status != PJ_SUCCESS) return status;
    }

    // The caller's URI is cleared first, so it stays empty when no URI is given or parsing fails
    // later.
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
        const pj_str_t stored = app_config_dup(uri);
        if (uri_arg) *uri_arg = stored;
        bool known = false;
        for (unsigned i = 0; i < app_config.buddy_cnt; ++i)
            if (pj_stricmp(&app_config.buddy_cfg[i].uri, &stored) == 0) known = true;
        if (!known && app_config.buddy_cnt < APP_MAX_BUDDIES) app_config.buddy_cfg[app_config.buddy_cnt++].uri = stored;
    }
    // A second non-option is an error, though the first has already been stored and may have been
    // added as a buddy.
    if (non_options.size() > 1) {
        PJ_LOG(1, (THIS_FILE, "Error: unknown options %s", non_options[1].c_str()));
        return PJ_EINVAL;
    }
    return check_accounts();
}

pj_status_t app_load_config(int argc, char* argv[], pj_str_t* uri_arg) {
    pj_bool_t use_cli = PJ_FALSE;
    app_cli_cfg cli_cfg{};
    // set_defaults clears the command-line interface settings, so while running they are saved
    // here and put back only if parsing succeeds.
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

void app_config_set_running(pj_bool_t running) {
    g_running = running;
}

unsigned app_config_port_offset(void) {
    return g_port_offset;
}

void app_config_log_writer_nobuf(int, const char* line, int len) {
    // Flushing after every line makes each log line appear at once rather than waiting in the
    // stdout buffer.
    std::fwrite(line, 1, static_cast<size_t>(len), stdout);
    std::fflush(stdout);
}
