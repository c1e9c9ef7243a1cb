#include "engine/app/app_options.h"

#include <cstring>

const std::vector<app_option>& app_option_table()
{
    static const std::vector<app_option> table = {
        {"config-file", 1, OPT_CONFIG_FILE},
        {"log-file", 1, OPT_LOG_FILE},
        {"log-level", 1, OPT_LOG_LEVEL},
        {"app-log-level", 1, OPT_APP_LOG_LEVEL},
        {"log-append", 0, OPT_LOG_APPEND},
        {"color", 0, OPT_COLOR},
        {"no-color", 0, OPT_NO_COLOR},
        {"light-bg", 0, OPT_LIGHT_BG},
        {"no-stderr", 0, OPT_NO_STDERR},
        {"help", 0, OPT_HELP},
        {"version", 0, OPT_VERSION},
        {"clock-rate", 1, OPT_CLOCK_RATE},
        {"snd-clock-rate", 1, OPT_SND_CLOCK_RATE},
        {"stereo", 0, OPT_STEREO},
        {"null-audio", 0, OPT_NULL_AUDIO},
        {"local-port", 1, OPT_LOCAL_PORT},
        {"ip-addr", 1, OPT_IP_ADDR},
        {"bound-addr", 1, OPT_BOUND_ADDR},
        {"no-tcp", 0, OPT_NO_TCP},
        {"no-udp", 0, OPT_NO_UDP},
        {"norefersub", 0, OPT_NOREFERSUB},
        {"proxy", 1, OPT_PROXY},
        {"outbound", 1, OPT_OUTBOUND_PROXY},
        {"registrar", 1, OPT_REGISTRAR},
        {"reg-timeout", 1, OPT_REG_TIMEOUT},
        {"publish", 0, OPT_PUBLISH},
        {"mwi", 0, OPT_MWI},
        {"use-100rel", 0, OPT_100REL},
        {"use-ims", 0, OPT_USE_IMS},
        {"id", 1, OPT_ID},
        {"contact", 1, OPT_CONTACT},
        {"contact-params", 1, OPT_CONTACT_PARAMS},
        {"contact-uri-params", 1, OPT_CONTACT_URI_PARAMS},
        {"auto-update-nat", 1, OPT_AUTO_UPDATE_NAT},
        {"disable-stun", 0, OPT_DISABLE_STUN},
        {"use-compact-form", 0, OPT_USE_COMPACT_FORM},
        {"accept-redirect", 1, OPT_ACCEPT_REDIRECT},
        {"no-force-lr", 0, OPT_NO_FORCE_LR},
        {"realm", 1, OPT_REALM},
        {"username", 1, OPT_USERNAME},
        {"password", 1, OPT_PASSWORD},
        {"rereg-delay", 1, OPT_REG_RETRY_INTERVAL},
        {"reg-use-proxy", 1, OPT_REG_USE_PROXY},
        {"nameserver", 1, OPT_NAMESERVER},
        {"stun-srv", 1, OPT_STUN_SRV},
        {"add-buddy", 1, OPT_ADD_BUDDY},
        {"offer-x-ms-msg", 0, OPT_OFFER_X_MS_MSG},
        {"no-presence", 0, OPT_NO_PRESENCE},
        {"auto-answer", 1, OPT_AUTO_ANSWER},
        {"auto-play", 0, OPT_AUTO_PLAY},
        {"auto-play-hangup", 0, OPT_AUTO_PLAY_HANGUP},
        {"auto-rec", 0, OPT_AUTO_REC},
        {"auto-loop", 0, OPT_AUTO_LOOP},
        {"auto-conf", 0, OPT_AUTO_CONF},
        {"play-file", 1, OPT_PLAY_FILE},
        {"play-tone", 1, OPT_PLAY_TONE},
        {"rec-file", 1, OPT_REC_FILE},
        {"rtp-port", 1, OPT_RTP_PORT},
        {"use-ice", 0, OPT_USE_ICE},
        {"ice-regular", 0, OPT_ICE_REGULAR},
        {"use-turn", 0, OPT_USE_TURN},
        {"ice-max-hosts", 1, OPT_ICE_MAX_HOSTS},
        {"ice-no-rtcp", 0, OPT_ICE_NO_RTCP},
        {"turn-srv", 1, OPT_TURN_SRV},
        {"turn-tcp", 0, OPT_TURN_TCP},
        {"turn-user", 1, OPT_TURN_USER},
        {"turn-passwd", 1, OPT_TURN_PASSWD},
        {"use-srtp", 1, OPT_USE_SRTP},
        {"srtp-secure", 1, OPT_SRTP_SECURE},
        {"add-codec", 1, OPT_ADD_CODEC},
        {"dis-codec", 1, OPT_DIS_CODEC},
        {"complexity", 1, OPT_COMPLEXITY},
        {"quality", 1, OPT_QUALITY},
        {"ptime", 1, OPT_PTIME},
        {"no-vad", 0, OPT_NO_VAD},
        {"ec-tail", 1, OPT_EC_TAIL},
        {"ec-opt", 1, OPT_EC_OPT},
        {"ilbc-mode", 1, OPT_ILBC_MODE},
        {"rx-drop-pct", 1, OPT_RX_DROP_PCT},
        {"tx-drop-pct", 1, OPT_TX_DROP_PCT},
        {"next-account", 0, OPT_NEXT_ACCOUNT},
        {"next-cred", 0, OPT_NEXT_CRED},
        {"max-calls", 1, OPT_MAX_CALLS},
        {"duration", 1, OPT_DURATION},
        {"thread-cnt", 1, OPT_THREAD_CNT},
        {"capture-dev", 1, OPT_CAPTURE_DEV},
        {"playback-dev", 1, OPT_PLAYBACK_DEV},
        {"capture-lat", 1, OPT_CAPTURE_LAT},
        {"playback-lat", 1, OPT_PLAYBACK_LAT},
        {"stdout-refresh", 1, OPT_STDOUT_REFRESH},
        {"stdout-refresh-text", 1, OPT_STDOUT_REFRESH_TEXT},
        {"stdout-no-buf", 0, OPT_STDOUT_NO_BUF},
        {"snd-auto-close", 1, OPT_SND_AUTO_CLOSE},
        {"no-tones", 0, OPT_NO_TONES},
        {"jb-max-size", 1, OPT_JB_MAX_SIZE},
        {"set-qos", 0, OPT_QOS},
        {"use-timer", 1, OPT_TIMER},
        {"timer-se", 1, OPT_TIMER_SE},
        {"timer-min-se", 1, OPT_TIMER_MIN_SE},
        {"outb-rid", 1, OPT_OUTB_RID},
        {"video", 0, OPT_VIDEO},
        {"extra-audio", 0, OPT_EXTRA_AUDIO},
        {"vcapture-dev", 1, OPT_VCAPTURE_DEV},
        {"vrender-dev", 1, OPT_VRENDER_DEV},
        {"play-avi", 1, OPT_PLAY_AVI},
        {"auto-play-avi", 0, OPT_AUTO_PLAY_AVI},
        {"use-cli", 0, OPT_USE_CLI},
        {"cli-telnet-port", 1, OPT_CLI_TELNET_PORT},
        {"no-cli-console", 0, OPT_NO_CLI_CONSOLE},
    };
    return table;
}

namespace {

// Exact name first; otherwise the one option the prefix names.
const app_option* lookup(const std::string& name)
{
    const app_option* prefix_match = nullptr;
    int prefix_matches = 0;
    for (const auto& o : app_option_table()) {
        if (name == o.name)
            return &o;
        if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
            prefix_match = &o;
            ++prefix_matches;
        }
    }
    return prefix_matches == 1 ? prefix_match : nullptr;
}

} // namespace

std::vector<app_scan_item> app_scan_args(const std::vector<std::string>& args)
{
    std::vector<app_scan_item> out;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        app_scan_item item;
        item.text = a;
        if (a == "--") {
            for (size_t k = i + 1; k < args.size(); ++k) {
                app_scan_item rest;
                rest.kind = app_scan_item::NON_OPTION;
                rest.arg = rest.text = args[k];
                out.push_back(rest);
            }
            break;
        }
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            const auto eq = a.find('=');
            const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const app_option* o = name.empty() ? nullptr : lookup(name);
            if (!o) {
                item.kind = app_scan_item::BAD;
            } else if (o->has_arg) {
                item.kind = app_scan_item::OPTION;
                item.code = o->code;
                if (eq != std::string::npos)
                    item.arg = a.substr(eq + 1);
                else if (i + 1 < args.size())
                    item.arg = args[++i];
                else
                    item.kind = app_scan_item::BAD;
            } else {
                item.kind = eq == std::string::npos ? app_scan_item::OPTION : app_scan_item::BAD;
                item.code = o->code;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // No short options exist.
            item.kind = app_scan_item::BAD;
        } else {
            item.kind = app_scan_item::NON_OPTION;
            item.arg = a;
        }
        out.push_back(item);
    }
    return out;
}
