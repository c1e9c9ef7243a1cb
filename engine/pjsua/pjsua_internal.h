// The library's process-wide state, shared by the core, transport and
// account parts. Everything in it is guarded by the endpoint lock once the
// endpoint exists.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/pjsua/pjsua.h"
#include "engine/pjsua/account_registration.h"
#include "engine/sip/sip_endpoint.h"

struct pjsua_transport_data {
    pjsip_transport_type_e type;
    std::shared_ptr<SipTransport> tp;
    struct {
        void* ptr;  // the transport, or null for a free slot
    } data;
};

// An account's configuration with its texts owned here.
struct pjsua_acc_slot {
    pjsua_acc_config cfg{};
    std::vector<std::string> texts;  // storage the pj_str_t fields point into
    std::unique_ptr<PjsuaAccount> acc;
    pjsua_transport_id transport_id = PJSUA_INVALID_ID;
    bool is_local = false;
};

struct pjsua_data {
    // Read without the lock by a callback that asks to destroy the library.
    std::atomic<pjsua_state> state{PJSUA_STATE_NULL};
    std::unique_ptr<SipEndpoint> endpt;
    pjsua_config ua_cfg{};
    pjsua_logging_config log_cfg{};
    pjsua_media_config media_cfg{};
    std::string user_agent;
    pjsua_transport_data tpdata[PJSUA_MAX_TRANSPORTS]{};
    pjsua_acc_slot acc[PJSUA_MAX_ACC];
    pjsua_acc_id default_acc = PJSUA_INVALID_ID;
    std::atomic<int> media_scramble{0};  // read by the media set-up on other threads
    std::unique_ptr<pjsip_module> mod_pjsua;
    std::unique_ptr<pjsip_module> mod_options;
};

extern pjsua_data pjsua_var;

// Locks the endpoint when there is one.
class EngineLockGuard {
public:
    EngineLockGuard();
    ~EngineLockGuard();
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

private:
    SipEndpoint* endpt_;
};

void pjsua_acc_shutdown_all(void);
void pjsua_transport_close_all(void);
