/*
 * Splits a command line into scan items without applying any of them. app_scan_args walks the
 * words after the program name, recognises long options, and records for each an item kind, the
 * option code and the argument text. Option names are resolved by lookup against app_option_table;
 * each row there holds a 1 or 0 for whether the option takes a value, plus help lines, but no
 * setter. A name may be shortened to any prefix that selects exactly one option. A value may
 * follow after '=' or as the next word, and every word after a lone "--" is passed through as a
 * non-option.
 */
#include "engine/app/app_options.h"

#include <cstring>

// Each row holds the name, a has-argument flag (1 takes a value, 0 is a bare switch), the code,
// the help group, the argument line and the help line; scanning uses only the name, the flag and
// the code.
const std::vector<app_option>& app_option_table()
{
    // Function-local static: it is built on the first call and kept, so the row pointers that
    // lookup returns stay valid for the program's life.
    static const std::vector<app_option> table = {
        {"config-file", 1, OPT_CONFIG_FILE, APP_OPT_GENERAL, "file", "Read further options from a file"},
        {"log-file", 1, OPT_LOG_FILE, APP_OPT_LOGGING, "fname", "Write the log to this file"},
        {"log-level", 1, OPT_LOG_LEVEL, APP_OPT_LOGGING, "N", "Log level 0 (none) to 6 (everything)"},
        {"app-log-level", 1, OPT_APP_LOG_LEVEL, APP_OPT_LOGGING, "N", "Console log level 0 to 6"},
        {"log-append", 0, OPT_LOG_APPEND, APP_OPT_LOGGING, nullptr, "Append to the log file instead of replacing it"},
        {"color", 0, OPT_COLOR, APP_OPT_LOGGING, nullptr, "Colour the console log"},
        {"no-color", 0, OPT_NO_COLOR, APP_OPT_LOGGING, nullptr, "Plain console log"},
        {"light-bg", 0, OPT_LIGHT_BG, APP_OPT_LOGGING, nullptr, "Colours for a light console background"},
        {"no-stderr", 0, OPT_NO_STDERR, APP_OPT_LOGGING, nullptr, "Do not write the log to standard error"},
        {"help", 0, OPT_HELP, APP_OPT_GENERAL, nullptr, "Show this text and stop"},
        {"version", 0, OPT_VERSION, APP_OPT_GENERAL, nullptr, "Show the build configuration and stop"},
        {"clock-rate", 1, OPT_CLOCK_RATE, APP_OPT_MEDIA, "N", "Conference clock rate, 8000 to 192000"},
        {"snd-clock-rate", 1, OPT_SND_CLOCK_RATE, APP_OPT_MEDIA, "N", "Sound device clock rate, 8000 to 192000"},
        {"stereo", 0, OPT_STEREO, APP_OPT_MEDIA, nullptr, "Two audio channels"},
        {"null-audio", 0, OPT_NULL_AUDIO, APP_OPT_MEDIA, nullptr, "No sound device"},
        {"local-port", 1, OPT_LOCAL_PORT, APP_OPT_TRANSPORT, "port", "SIP port for UDP and TCP"},
        {"ip-addr", 1, OPT_IP_ADDR, APP_OPT_TRANSPORT, "IP", "Public address to advertise"},
        {"bound-addr", 1, OPT_BOUND_ADDR, APP_OPT_TRANSPORT, "IP", "Local address to bind to"},
        {"no-tcp", 0, OPT_NO_TCP, APP_OPT_TRANSPORT, nullptr, "No TCP transport"},
        {"no-udp", 0, OPT_NO_UDP, APP_OPT_TRANSPORT, nullptr, "No UDP transport"},
        {"norefersub", 0, OPT_NOREFERSUB, APP_OPT_USER_AGENT, nullptr, "No event subscription with REFER"},
        {"proxy", 1, OPT_PROXY, APP_OPT_ACCOUNT, "url", "Proxy of the account (may repeat)"},
        {"outbound", 1, OPT_OUTBOUND_PROXY, APP_OPT_TRANSPORT, "url", "Outbound proxy for every request (may repeat)"},
        {"registrar", 1, OPT_REGISTRAR, APP_OPT_ACCOUNT, "url", "Registrar of the account"},
        {"reg-timeout", 1, OPT_REG_TIMEOUT, APP_OPT_ACCOUNT, "secs", "Registration interval, 1 to 3600 s"},
        {"publish", 0, OPT_PUBLISH, APP_OPT_ACCOUNT, nullptr, "Publish presence"},
        {"mwi", 0, OPT_MWI, APP_OPT_ACCOUNT, nullptr, "Subscribe to message waiting indication"},
        {"use-100rel", 0, OPT_100REL, APP_OPT_ACCOUNT, nullptr, "Require reliable provisional responses"},
        {"use-ims", 0, OPT_USE_IMS, APP_OPT_ACCOUNT, nullptr, "Use IMS authentication rules"},
        {"id", 1, OPT_ID, APP_OPT_ACCOUNT, "url", "Identity (From) of the account"},
        {"contact", 1, OPT_CONTACT, APP_OPT_ACCOUNT, "url", "Contact to use instead of the one found"},
        {"contact-params", 1, OPT_CONTACT_PARAMS, APP_OPT_ACCOUNT, "S", "Parameters appended to the Contact header"},
        {"contact-uri-params", 1, OPT_CONTACT_URI_PARAMS, APP_OPT_ACCOUNT, "S", "Parameters appended to the Contact URI"},
        {"auto-update-nat", 1, OPT_AUTO_UPDATE_NAT, APP_OPT_ACCOUNT, "N", "Rewrite the Contact behind NAT: 0 no, 1 yes, 2 rewrite and re-register"},
        {"disable-stun", 0, OPT_DISABLE_STUN, APP_OPT_ACCOUNT, nullptr, "Use no STUN for this account"},
        {"use-compact-form", 0, OPT_USE_COMPACT_FORM, APP_OPT_TRANSPORT, nullptr, "Short header names in SIP messages"},
        {"accept-redirect", 1, OPT_ACCEPT_REDIRECT, APP_OPT_TRANSPORT, "N", "On 3xx: 0 reject, 1 follow, 2 follow and replace To, 3 ask, 4 stop"},
        {"no-force-lr", 0, OPT_NO_FORCE_LR, APP_OPT_TRANSPORT, nullptr, "Accept strict routing"},
        {"realm", 1, OPT_REALM, APP_OPT_ACCOUNT, "string", "Realm of the credential"},
        {"username", 1, OPT_USERNAME, APP_OPT_ACCOUNT, "string", "User name of the credential"},
        {"password", 1, OPT_PASSWORD, APP_OPT_ACCOUNT, "string", "Password of the credential"},
        {"rereg-delay", 1, OPT_REG_RETRY_INTERVAL, APP_OPT_ACCOUNT, "secs", "Seconds before expiry to refresh a registration"},
        {"reg-use-proxy", 1, OPT_REG_USE_PROXY, APP_OPT_ACCOUNT, "N", "Route REGISTER through: 0 no proxy, 1 outbound proxies,\n2 account proxies, 3 both"},
        {"nameserver", 1, OPT_NAMESERVER, APP_OPT_TRANSPORT, "NS", "DNS server to use (may repeat)"},
        {"stun-srv", 1, OPT_STUN_SRV, APP_OPT_TRANSPORT, "host", "STUN server (may repeat)"},
        {"add-buddy", 1, OPT_ADD_BUDDY, APP_OPT_BUDDY, "url", "Add a buddy (may repeat)"},
        {"offer-x-ms-msg", 0, OPT_OFFER_X_MS_MSG, APP_OPT_BUDDY, nullptr, "Accepted for compatibility; no effect"},
        {"no-presence", 0, OPT_NO_PRESENCE, APP_OPT_BUDDY, nullptr, "Do not subscribe to presence"},
        {"auto-answer", 1, OPT_AUTO_ANSWER, APP_OPT_USER_AGENT, "code", "Answer incoming calls with this code, 100 to 699"},
        {"auto-play", 0, OPT_AUTO_PLAY, APP_OPT_MEDIA, nullptr, "Play the file to every call"},
        {"auto-play-hangup", 0, OPT_AUTO_PLAY_HANGUP, APP_OPT_MEDIA, nullptr, "Hang up when the file has played"},
        {"auto-rec", 0, OPT_AUTO_REC, APP_OPT_MEDIA, nullptr, "Record every call"},
        {"auto-loop", 0, OPT_AUTO_LOOP, APP_OPT_MEDIA, nullptr, "Send each call's audio back to it"},
        {"auto-conf", 0, OPT_AUTO_CONF, APP_OPT_MEDIA, nullptr, "Join every call to the conference"},
        {"play-file", 1, OPT_PLAY_FILE, APP_OPT_MEDIA, "file", "Register a WAV file to play (may repeat)"},
        {"play-tone", 1, OPT_PLAY_TONE, APP_OPT_MEDIA, "F1,F2,ON,OFF", "Register a tone to play (may repeat)"},
        {"rec-file", 1, OPT_REC_FILE, APP_OPT_MEDIA, "file", "File to record into"},
        {"rtp-port", 1, OPT_RTP_PORT, APP_OPT_MEDIA, "N", "First RTP port (0 picks one at random)"},
        {"use-ice", 0, OPT_USE_ICE, APP_OPT_MEDIA, nullptr, "Use ICE"},
        {"ice-regular", 0, OPT_ICE_REGULAR, APP_OPT_MEDIA, nullptr, "Regular ICE nomination"},
        {"use-turn", 0, OPT_USE_TURN, APP_OPT_MEDIA, nullptr, "Use TURN relay"},
        {"ice-max-hosts", 1, OPT_ICE_MAX_HOSTS, APP_OPT_MEDIA, "N", "Largest number of host candidates"},
        {"ice-no-rtcp", 0, OPT_ICE_NO_RTCP, APP_OPT_MEDIA, nullptr, "No RTCP component in ICE"},
        {"turn-srv", 1, OPT_TURN_SRV, APP_OPT_MEDIA, "host", "TURN server"},
        {"turn-tcp", 0, OPT_TURN_TCP, APP_OPT_MEDIA, nullptr, "Reach the TURN server over TCP"},
        {"turn-user", 1, OPT_TURN_USER, APP_OPT_MEDIA, "name", "TURN user name"},
        {"turn-passwd", 1, OPT_TURN_PASSWD, APP_OPT_MEDIA, "pwd", "TURN password"},
        {"use-srtp", 1, OPT_USE_SRTP, APP_OPT_ACCOUNT, "N", "SRTP use: 0 off, 1 optional, 2 mandatory, 3 optional by duplicated offer"},
        {"srtp-secure", 1, OPT_SRTP_SECURE, APP_OPT_ACCOUNT, "N", "SRTP needs secure signalling: 0 no, 1 TLS, 2 SIPS"},
        {"add-codec", 1, OPT_ADD_CODEC, APP_OPT_MEDIA, "name", "Prefer this codec (may repeat)"},
        {"dis-codec", 1, OPT_DIS_CODEC, APP_OPT_MEDIA, "name", "Disable every codec whose id starts with name (may repeat)"},
        {"complexity", 1, OPT_COMPLEXITY, APP_OPT_MEDIA, "N", "Codec complexity 0 to 10"},
        {"quality", 1, OPT_QUALITY, APP_OPT_MEDIA, "N", "Codec quality 0 to 10"},
        {"ptime", 1, OPT_PTIME, APP_OPT_MEDIA, "MSEC", "Packet time, 10 to 1000 ms"},
        {"no-vad", 0, OPT_NO_VAD, APP_OPT_MEDIA, nullptr, "No silence detection"},
        {"ec-tail", 1, OPT_EC_TAIL, APP_OPT_MEDIA, "MSEC", "Echo canceller tail length"},
        {"ec-opt", 1, OPT_EC_OPT, APP_OPT_MEDIA, "N", "Echo canceller choice"},
        {"ilbc-mode", 1, OPT_ILBC_MODE, APP_OPT_MEDIA, "MODE", "iLBC mode, 20 or 30"},
        {"rx-drop-pct", 1, OPT_RX_DROP_PCT, APP_OPT_MEDIA, "N", "Drop this share of received packets (tests)"},
        {"tx-drop-pct", 1, OPT_TX_DROP_PCT, APP_OPT_MEDIA, "N", "Drop this share of sent packets (tests)"},
        {"next-account", 0, OPT_NEXT_ACCOUNT, APP_OPT_ACCOUNT, nullptr, "Start the next account"},
        {"next-cred", 0, OPT_NEXT_CRED, APP_OPT_ACCOUNT, nullptr, "Start the next credential of the account"},
        {"max-calls", 1, OPT_MAX_CALLS, APP_OPT_USER_AGENT, "N", "Calls at a time (this build allows 1)"},
        {"duration", 1, OPT_DURATION, APP_OPT_USER_AGENT, "SEC", "Longest call"},
        {"thread-cnt", 1, OPT_THREAD_CNT, APP_OPT_USER_AGENT, "N", "Worker threads"},
        {"capture-dev", 1, OPT_CAPTURE_DEV, APP_OPT_MEDIA, "id", "Capture device"},
        {"playback-dev", 1, OPT_PLAYBACK_DEV, APP_OPT_MEDIA, "id", "Playback device"},
        {"capture-lat", 1, OPT_CAPTURE_LAT, APP_OPT_MEDIA, "N", "Capture latency, ms"},
        {"playback-lat", 1, OPT_PLAYBACK_LAT, APP_OPT_MEDIA, "N", "Playback latency, ms"},
        {"stdout-refresh", 1, OPT_STDOUT_REFRESH, APP_OPT_USER_AGENT, "N", "Refresh the console every N s"},
        {"stdout-refresh-text", 1, OPT_STDOUT_REFRESH_TEXT, APP_OPT_USER_AGENT, "text", "Text of the console refresh"},
        {"stdout-no-buf", 0, OPT_STDOUT_NO_BUF, APP_OPT_USER_AGENT, nullptr, "Unbuffered standard output"},
        {"snd-auto-close", 1, OPT_SND_AUTO_CLOSE, APP_OPT_MEDIA, "N", "Close the idle sound device after N s (-1 never)"},
        {"no-tones", 0, OPT_NO_TONES, APP_OPT_MEDIA, nullptr, "Play no ring or ringback tones"},
        {"jb-max-size", 1, OPT_JB_MAX_SIZE, APP_OPT_MEDIA, "N", "Largest jitter buffer, frames"},
        {"set-qos", 0, OPT_QOS, APP_OPT_TRANSPORT, nullptr, "Mark SIP and media packets as voice"},
        {"use-timer", 1, OPT_TIMER, APP_OPT_ACCOUNT, "N", "Session timers: 0 inactive, 1 optional, 2 required, 3 always"},
        {"timer-se", 1, OPT_TIMER_SE, APP_OPT_ACCOUNT, "N", "Session expiry, at least 90 s"},
        {"timer-min-se", 1, OPT_TIMER_MIN_SE, APP_OPT_ACCOUNT, "N", "Smallest session expiry, at least 90 s"},
        {"outb-rid", 1, OPT_OUTB_RID, APP_OPT_ACCOUNT, "string", "Registration id for outbound connections"},
        {"video", 0, OPT_VIDEO, APP_OPT_VIDEO, nullptr, "Enable video"},
        {"extra-audio", 0, OPT_EXTRA_AUDIO, APP_OPT_MEDIA, nullptr, "One more audio stream per call"},
        {"vcapture-dev", 1, OPT_VCAPTURE_DEV, APP_OPT_VIDEO, "id", "Video capture device"},
        {"vrender-dev", 1, OPT_VRENDER_DEV, APP_OPT_VIDEO, "id", "Video render device"},
        {"play-avi", 1, OPT_PLAY_AVI, APP_OPT_VIDEO, "file", "Register an AVI file to play (may repeat)"},
        {"auto-play-avi", 0, OPT_AUTO_PLAY_AVI, APP_OPT_VIDEO, nullptr, "Play the AVI file to every call"},
        {"use-cli", 0, OPT_USE_CLI, APP_OPT_USER_AGENT, nullptr, "Run the command interpreter"},
        {"cli-telnet-port", 1, OPT_CLI_TELNET_PORT, APP_OPT_USER_AGENT, "N", "Interpreter over telnet on this port"},
        {"no-cli-console", 0, OPT_NO_CLI_CONSOLE, APP_OPT_USER_AGENT, nullptr, "No interpreter on the console"},
    };
    return table;
}

namespace {

// Exact name first; otherwise the one option the prefix names.
const app_option* lookup(const std::string& name)
{
    // Holds the last row whose name starts with the given text; it is returned only when
    // prefix_matches ends at exactly 1.
    const app_option* prefix_match = nullptr;
    int prefix_matches = 0;
    // Every row is visited even after a prefix hit, because a later row may be an exact match or a
    // second prefix match that makes the abbreviation ambiguous.
    for (const auto& o : app_option_table()) {
        // An exact name wins even when it is also a prefix of longer names. "auto-play" returns
        // its own row, although "auto-play-hangup" and "auto-play-avi" also start with it.
        if (name == o.name)
            return &o;
        // Compares only name.size() characters. A row name shorter than the text reaches its
        // terminating NUL first and so differs. An empty name would match every row, which is why
        // app_scan_args never passes one.
        if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
            prefix_match = &o;
            ++prefix_matches;
        }
    }
    // Zero matches (unknown) and two or more (ambiguous) both give null, so the caller cannot tell
    // them apart. For example, "auto-play-" matches two rows and yields null, while "auto-play-h"
    // matches only auto-play-hangup and returns it.
    return prefix_matches == 1 ? prefix_match : nullptr;
}

} // namespace

// Items come out in command-line order, one per option word or non-option. A value taken from the
// following word goes into its option's item and gets no item of its own.
std::vector<app_scan_item> app_scan_args(const std::vector<std::string>& args)
{
    std::vector<app_scan_item> out;
    // Starts at 1 to skip the program name, so an args vector with zero or one element yields no
    // items.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        app_scan_item item;
        // text keeps the word exactly as typed, such as "--log-level=3", even for BAD items. For
        // an option whose value comes from the next word, text holds only the option word.
        item.text = a;
        // A lone "--" ends option scanning. It produces no item itself, and each later word
        // becomes a NON_OPTION whose arg and text both equal the word, even if it begins with
        // "--".
        if (a == "--") {
            for (size_t k = i + 1; k < args.size(); ++k) {
                app_scan_item rest;
                rest.kind = app_scan_item::NON_OPTION;
                rest.arg = rest.text = args[k];
                out.push_back(rest);
            }
            // The break is needed because the inner loop has already consumed the remaining words;
            // without it the outer loop would scan them again as options.
            break;
        }
        // Requiring size > 2 leaves "--" to the branch above and a lone "-" to the non-option
        // branch below. Any longer word with two leading dashes is treated as a long option.
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            const auto eq = a.find('=');
            // The name runs from after the dashes to the first '='. For "--log-level=3", '=' is at
            // index 11, so substr(2, 9) gives "log-level", and below arg becomes "3".
            const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            // A word like "--=x" leaves the name empty and becomes BAD without a lookup, since an
            // empty prefix would match every row.
            const app_option* o = name.empty() ? nullptr : lookup(name);
            // Unknown and ambiguous names both become BAD with no code set.
            if (!o) {
                item.kind = app_scan_item::BAD;
            } else if (o->has_arg) {
                // The next word is taken as the value whatever it looks like, so "--log-file
                // --help" makes "--help" the log file name. If there is no next word, the item
                // turns BAD but keeps its code.
                item.kind = app_scan_item::OPTION;
                item.code = o->code;
                // An '=' always supplies the value, even an empty one: "--log-file=" gives an
                // empty arg instead of taking the next word.
                if (eq != std::string::npos)
                    item.arg = a.substr(eq + 1);
                else if (i + 1 < args.size())
                    item.arg = args[++i];
                else
                    item.kind = app_scan_item::BAD;
            } else {
                // A switch given a value, such as "--stereo=1", is BAD. The code is still set so
                // the caller can name the option at fault.
                item.kind = eq == std::string::npos ? app_scan_item::OPTION : app_scan_item::BAD;
                item.code = o->code;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // No short options exist.
            item.kind = app_scan_item::BAD;
        } else {
            // Non-options do not stop scanning, so options that follow them are still recognised,
            // unlike words after "--". A lone "-" also ends up here.
            item.kind = app_scan_item::NON_OPTION;
            item.arg = a;
        }
        // Each pass of the loop pushes exactly one item; the "--" branch does its own pushes and
        // breaks before reaching this line.
        out.push_back(item);
    }
    return out;
}
