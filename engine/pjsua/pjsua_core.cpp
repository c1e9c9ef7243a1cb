#include <cstdio>
#include <cstring>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua_call.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_version.h"

static const char* THIS_FILE = "pjsua_core.c";

pjsua_data pjsua_var;

EngineLockGuard::EngineLockGuard() : endpt_(pjsua_var.endpt.get()) {
    if (endpt_) endpt_->lock();
}

EngineLockGuard::~EngineLockGuard() {
    if (endpt_) endpt_->unlock();
}

// OPTIONS outside a dialog: say what we can do.
static bool options_on_rx_request(pjsip_rx_data* rdata) {
    if (std::strcmp(rdata->msg->sip_method, "OPTIONS") != 0) return false;
    osip_generic_param_t* tag = nullptr;
    if (osip_to_get_tag(rdata->msg->to, &tag) == OSIP_SUCCESS) return false;  // in a dialog: not ours
    SipMsgPtr resp = sip_msg_create_response(rdata->msg, 200);
    if (!resp) return true;
    SipEndpoint* endpt = pjsua_var.endpt.get();
    osip_message_set_allow(resp.get(), endpt->allow.c_str());
    osip_message_set_accept(resp.get(), "application/sdp");
    osip_message_set_header(resp.get(), "User-Agent", pjsua_var.user_agent.c_str());
    // Stateless: a retransmission is answered the same way again, and a
    // flood of OPTIONS keeps nothing alive in the engine.
    endpt->send_response_stateless(rdata, resp.get());
    return true;
}

// Connection-oriented transports coming and going reach the callback.
static void report_transport_state(SipTransport& tp, bool connected, pj_status_t status) {
    if (pjsua_var.ua_cfg.cb.on_transport_state == nullptr) return;
    pjsip_transport view{};
    view.type = tp.type() == SipTransportType::TCP ? PJSIP_TRANSPORT_TCP : PJSIP_TRANSPORT_UDP;
    view.type_name = pj_cstr(tp.type_name());
    const std::string host = sip_addr_host(tp.remote_addr());
    std::snprintf(view.host_buf_, sizeof(view.host_buf_), "%s", host.c_str());
    view.remote_name.host = pj_str(view.host_buf_);
    view.remote_name.port = sip_addr_port(tp.remote_addr());
    pjsip_transport_state_info info{};
    info.status = status;
    pjsua_var.ua_cfg.cb.on_transport_state(&view, connected ? PJSIP_TP_STATE_CONNECTED : PJSIP_TP_STATE_DISCONNECTED,
                                           &info);
}

static SipNameLookup name_lookup;

void pjsua_set_name_lookup(SipNameLookup lookup) {
    name_lookup = std::move(lookup);
}

pj_status_t pjsua_create(void) {
    if (pjsua_var.state != PJSUA_STATE_NULL) return PJ_EINVALIDOP;
    pjsua_var.endpt = std::make_unique<SipEndpoint>();
    pjsua_var.endpt->resolver().set_lookup(name_lookup);
    pjsua_config_default(&pjsua_var.ua_cfg);
    pjsua_logging_config_default(&pjsua_var.log_cfg);
    pjsua_media_config_default(&pjsua_var.media_cfg);
    pjsua_var.default_acc = PJSUA_INVALID_ID;
    pjsua_var.media_scramble = 0;
    pjsua_var.state = PJSUA_STATE_CREATED;
    return PJ_SUCCESS;
}

pj_status_t pjsua_init(const pjsua_config* ua_cfg, const pjsua_logging_config* log_cfg,
                       const pjsua_media_config* media_cfg) {
    PJ_ASSERT_RETURN(pjsua_var.state == PJSUA_STATE_CREATED, PJ_EINVALIDOP);
    if (ua_cfg) pjsua_var.ua_cfg = *ua_cfg;
    if (log_cfg) pjsua_var.log_cfg = *log_cfg;
    if (media_cfg) pjsua_var.media_cfg = *media_cfg;
    // The configuration's texts belong to the caller: keep only copies.
    pjsua_var.ua_cfg.user_agent = pj_str(nullptr);
    pjsua_var.log_cfg.log_filename = pj_str(nullptr);

    pj_log_set_level(static_cast<int>(pjsua_var.log_cfg.level));
    if (pjsua_var.log_cfg.cb) pj_log_set_log_func(pjsua_var.log_cfg.cb);

    if (pjsua_var.ua_cfg.max_calls > PJSUA_MAX_CALLS) {
        PJ_LOG(1, (THIS_FILE, "Error: max_calls %u is above the compile time limit %d", pjsua_var.ua_cfg.max_calls,
                   PJSUA_MAX_CALLS));
        return PJ_ETOOMANY;
    }
    if (ua_cfg && ua_cfg->user_agent.ptr && ua_cfg->user_agent.slen > 0)
        pjsua_var.user_agent.assign(ua_cfg->user_agent.ptr, static_cast<size_t>(ua_cfg->user_agent.slen));
    else
        pjsua_var.user_agent = std::string("PJSUA v") + sip_lib_version() + " " + sip_system_name();
    pjsua_var.endpt->user_agent = pjsua_var.user_agent;
    pjsua_var.endpt->on_transport_state = &report_transport_state;

    pjsua_var.mod_options = std::make_unique<pjsip_module>();
    pjsua_var.mod_options->name = "mod-pjsua-options";
    pjsua_var.mod_options->priority = PJSIP_MOD_PRIORITY_APPLICATION - 1;
    pjsua_var.mod_options->on_rx_request = &options_on_rx_request;
    pjsua_var.endpt->register_module(pjsua_var.mod_options.get());
    pjsua_call_subsys_init();

    // One worker polls the sockets and runs the timers (0: the caller polls).
    if (pjsua_var.ua_cfg.thread_cnt > 0) pjsua_var.endpt->start_worker();
    pjsua_var.state = PJSUA_STATE_INIT;
    PJ_LOG(3, (THIS_FILE, "pjsua version %s for %s initialized", sip_lib_version(), sip_system_name().c_str()));
    return PJ_SUCCESS;
}

pj_status_t pjsua_start(void) {
    PJ_ASSERT_RETURN(pjsua_var.state == PJSUA_STATE_INIT, PJ_EINVALIDOP);
    const pj_status_t status = pjsua_call_subsys_start();
    if (status != PJ_SUCCESS) return status;
    pjsua_var.state = PJSUA_STATE_RUNNING;
    return PJ_SUCCESS;
}

pj_status_t pjsua_destroy(void) {
    if (pjsua_var.state == PJSUA_STATE_NULL) return PJ_SUCCESS;
    // The worker cannot wait for itself; a callback must not tear it down.
    if (pjsua_var.endpt->on_worker_thread()) {
        PJ_LOG(1, (THIS_FILE, "pjsua_destroy() called from a SIP callback; refused"));
        return PJ_EINVALIDOP;
    }
    pjsua_var.state = PJSUA_STATE_CLOSING;
    PJ_LOG(4, (THIS_FILE, "Shutting down..."));
    pjsua_call_subsys_destroy();
    // Accounts go offline first, so the unregistration's report says so.
    {
        EngineLockGuard guard;
        for (auto& slot : pjsua_var.acc)
            if (slot.acc) slot.acc->set_online_status(false);
    }
    // Unregister while the worker can still hear the answers.
    if (pjsua_var.endpt->worker_running())
        for (auto& slot : pjsua_var.acc)
            if (slot.acc) slot.acc->unregister_and_wait();
    pjsua_acc_shutdown_all();
    pjsua_var.endpt->stop_worker();
    pjsua_transport_close_all();
    pjsua_var.endpt.reset();
    pjsua_var.mod_options.reset();
    pjsua_var.mod_pjsua.reset();
    pjsua_var.user_agent.clear();
    pjsua_var.default_acc = PJSUA_INVALID_ID;
    pjsua_var.media_scramble = 0;
    std::memset(&pjsua_var.ua_cfg, 0, sizeof(pjsua_var.ua_cfg));
    std::memset(&pjsua_var.log_cfg, 0, sizeof(pjsua_var.log_cfg));
    std::memset(&pjsua_var.media_cfg, 0, sizeof(pjsua_var.media_cfg));
    pjsua_var.state = PJSUA_STATE_NULL;
    PJ_LOG(4, (THIS_FILE, "PJSUA destroyed..."));
    return PJ_SUCCESS;
}

pjsua_state pjsua_get_state(void) {
    return pjsua_var.state;
}

SipEndpoint* pjsua_get_pjsip_endpt(void) {
    return pjsua_var.endpt.get();
}

pj_status_t pjsip_endpt_register_module(SipEndpoint* endpt, pjsip_module* mod) {
    PJ_ASSERT_RETURN(endpt && mod, PJ_EINVAL);
    return endpt->register_module(mod);
}

pj_status_t pjsip_endpt_unregister_module(SipEndpoint* endpt, pjsip_module* mod) {
    PJ_ASSERT_RETURN(endpt && mod, PJ_EINVAL);
    return endpt->unregister_module(mod);
}
