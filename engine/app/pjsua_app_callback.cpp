#include "engine/app/pjsua_app_callback.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine/app/pjsua_app.h"
#include "engine/app/pjsua_app_callback_internal.h"
#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua.h"

static const char* THIS_FILE = "pjsua_app_callback";

namespace {

// Used when the account server gives port 0: "sip:host:0" reaches nothing.
constexpr int kDefaultSipPort = 5060;
// Starts tried while another program holds the ports drawn.
constexpr int kPortAttempts = 8;

char g_host[128];
char g_reg_uri[128];
int g_port;
char g_user[128];
char g_password[128];
char g_id_uri[128];
char g_log_file[256];
int g_log_level;
std::atomic<PjsuaAppCallback*> g_callback{nullptr};
pjsua_callback g_saved;

const char* or_empty(const char* s) {
    return s ? s : "";
}

int sip_port() {
    return g_port != 0 ? g_port : kDefaultSipPort;
}

// Characters a SIP user part may hold as they are (RFC 3261 25.1).
bool user_char_ok(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("-_.!~*'()&=+$,;?/", c) != nullptr && c != '\0';
}

std::string escape_user(const char* number) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(number); *p; ++p) {
        if (user_char_ok(*p)) {
            out += static_cast<char>(*p);
        } else {
            out += '%';
            out += hex[*p >> 4];
            out += hex[*p & 15];
        }
    }
    return out;
}

void app_on_call_state(pjsua_call_id call_id, pjsip_event* e) {
    if (g_saved.on_call_state) g_saved.on_call_state(call_id, e);
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    if (PjsuaAppCallback* cb = g_callback.load()) cb->oncallstate(info.state);
}

void app_on_incoming_call(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data* rdata) {
    if (g_saved.on_incoming_call) g_saved.on_incoming_call(acc_id, call_id, rdata);
    pjsua_call_info info;
    pjsua_call_get_info(call_id, &info);
    char remote[128];
    std::memset(remote, 0, sizeof remote);
    std::snprintf(remote, sizeof remote, "%.*s", static_cast<int>(info.remote_info.slen), info.remote_info.ptr);
    if (PjsuaAppCallback* cb = g_callback.load()) cb->onincomingcall(remote);
}

void app_on_call_media_state(pjsua_call_id call_id) {
    if (g_saved.on_call_media_state) g_saved.on_call_media_state(call_id);
}

void app_on_reg_state(pjsua_acc_id acc_id) {
    pjsua_acc_info info;
    std::memset(&info, 0, sizeof info);
    pjsua_acc_get_info(acc_id, &info);
    if (g_saved.on_reg_state) g_saved.on_reg_state(acc_id);
    if (PjsuaAppCallback* cb = g_callback.load()) cb->onregstate(info.status, info.online_status);
}

void app_on_transport_state(pjsip_transport* tp, pjsip_transport_state state, const pjsip_transport_state_info* si) {
    if (g_saved.on_transport_state) g_saved.on_transport_state(tp, state, si);
    char remote[128];
    std::memset(remote, 0, sizeof remote);
    std::snprintf(remote, sizeof remote, "[%.*s:%d]", static_cast<int>(tp->remote_name.host.slen),
                  tp->remote_name.host.ptr, tp->remote_name.port);
    if (PjsuaAppCallback* cb = g_callback.load()) cb->ontransportstate(si ? si->status : 0, remote);
}

}  // namespace

void app_on_config_init(pjsua_app_config* cfg) {
    pjsua_acc_config& acc = cfg->acc_cfg[0];
    acc.id = pj_str(g_id_uri);
    acc.reg_uri = pj_str(g_reg_uri);
    acc.cred_count = 1;
    acc.cred_info[0].realm = pj_str(g_host);
    acc.cred_info[0].scheme = pj_cstr("digest");
    acc.cred_info[0].username = pj_str(g_user);
    acc.cred_info[0].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
    acc.cred_info[0].data = pj_str(g_password);
    cfg->acc_cnt = 1;
    cfg->use_cli = PJ_TRUE;
    cfg->log_cfg.log_filename = pj_str(g_log_file);
    cfg->log_cfg.level = static_cast<unsigned>(g_log_level);
    cfg->log_cfg.console_level = static_cast<unsigned>(g_log_level);
    pj_log_set_level(g_log_level);
    g_saved = cfg->cfg.cb;
    cfg->cfg.cb.on_call_state = &app_on_call_state;
    cfg->cfg.cb.on_incoming_call = &app_on_incoming_call;
    cfg->cfg.cb.on_call_media_state = &app_on_call_media_state;
    cfg->cfg.cb.on_reg_state = &app_on_reg_state;
    cfg->cfg.cb.on_transport_state = &app_on_transport_state;
}

void app_format_call_uri(const char* number, char* out, unsigned size) {
    const std::string user = escape_user(or_empty(number));
    std::memset(out, 0, size);
    std::snprintf(out, size, "sip:%.*s@%.*s:%d", static_cast<int>(user.size()), user.c_str(),
                  static_cast<int>(std::strlen(g_host)), g_host, sip_port());
}

app_callback_stored app_callback_get_stored(void) {
    return {g_host, g_reg_uri, g_port, g_user, g_password, g_id_uri};
}

extern "C" {

void app_set_sip_server(const char* host, int port) {
    host = or_empty(host);
    std::memset(g_host, 0, sizeof g_host);
    std::memset(g_reg_uri, 0, sizeof g_reg_uri);
    std::snprintf(g_host, sizeof g_host, "%.*s", static_cast<int>(std::strlen(host)), host);
    g_port = port;
    std::snprintf(g_reg_uri, sizeof g_reg_uri, "sip:%.*s:%d", static_cast<int>(std::strlen(host)), host, sip_port());
}

void app_set_sip_account(const char* user, const char* password) {
    user = or_empty(user);
    password = or_empty(password);
    std::memset(g_user, 0, sizeof g_user);
    std::memset(g_password, 0, sizeof g_password);
    std::memset(g_id_uri, 0, sizeof g_id_uri);
    std::snprintf(g_user, sizeof g_user, "%.*s", static_cast<int>(std::strlen(user)), user);
    std::snprintf(g_password, sizeof g_password, "%.*s", static_cast<int>(std::strlen(password)), password);
    std::snprintf(g_id_uri, sizeof g_id_uri, "sip:%.*s@%.*s", static_cast<int>(std::strlen(user)), user,
                  static_cast<int>(std::strlen(g_host)), g_host);
}

void app_set_callback(PjsuaAppCallback* callback) {
    g_callback.store(callback);
}

}  // extern "C"

namespace {

pj_status_t start_once() {
    char a0[] = "pjsua", a1[] = "--dis-codec", a2[] = "iLBC", a3[] = "--dis-codec", a4[] = "G722", a5[] = "--dis-codec",
         a6[] = "GSM";
    char* argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
    pjsua_app_cfg_t cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.argc = 7;
    cfg.argv = argv;
    cfg.on_config_init = &app_on_config_init;
    pj_status_t status = app_init(&cfg);
    if (status != PJ_SUCCESS) {
        app_destroy();
        return status;
    }
    return app_run(PJ_FALSE);
}

// The ports are drawn from the clock's millisecond; a new draw needs a new
// millisecond. Gives up after a few real milliseconds (a stopped test clock).
void wait_for_next_millisecond() {
    pj_time_val first;
    pj_gettimeofday(&first);
    for (int i = 0; i < 20; ++i) {
        pj_time_val now;
        pj_gettimeofday(&now);
        if (now.sec != first.sec || now.msec != first.msec) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

extern "C" {

int app_start_pjsua(void) {
    // A start on a running engine begins afresh with the values stored last.
    if (pjsua_get_state() != PJSUA_STATE_NULL) app_destroy();
    // A SIP port that another program holds would leave the engine stopped
    // with nobody told; every start draws its ports anew, so draw again.
    pj_status_t status = start_once();
    for (int attempt = 1; status == PJ_STATUS_FROM_OS(EADDRINUSE) && attempt < kPortAttempts; ++attempt) {
        wait_for_next_millisecond();
        status = start_once();
    }
    return status;
}

void app_make_call(const char* number) {
    char uri[256];
    app_format_call_uri(number, uri, sizeof uri);
    PJ_LOG(4, (THIS_FILE, "call url:%.*s", static_cast<int>(std::strlen(uri)), uri));
    if (uri[0] == '\0') return;
    pjsua_call_setting_default(&call_opt);
    call_opt.aud_cnt = app_config.aud_cnt;
    call_opt.vid_cnt = app_config.vid.vid_cnt;
    pj_str_t dst = pj_str(uri);
    pjsua_call_make_call(pjsua_acc_get_default(), &dst, &call_opt, nullptr, nullptr, nullptr);
}

void app_hangup_call(int all) {
    if (current_call == PJSUA_INVALID_ID) {
        PJ_LOG(2, (THIS_FILE, "hangup call is %d", -1));
        return;
    }
    if (all == 1)
        pjsua_call_hangup_all();
    else
        pjsua_call_hangup(current_call.load(), 0, nullptr, nullptr);
}

int app_stop_pjsua(void) {
    return app_destroy();
}

}  // extern "C"
