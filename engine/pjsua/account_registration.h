// One account of the library: registration with refresh, retry after a
// failure, keep-alive datagrams while registered, the online flag, and the
// figures pjsua_acc_get_info reports. Runs under the endpoint lock.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/pj_timer.h"
#include "engine/sip/sip_regc.h"

class SipEndpoint;

struct PjsuaAccountSettings {
    std::string id;       // "sip:user@host"
    std::string reg_uri;  // "sip:host:port"; empty: no registration
    std::vector<SipCredential> creds;
    int reg_timeout = 300;             // seconds asked for
    int reg_delay_before_refresh = 5;  // seconds before expiry a refresh goes out
    int reg_retry_interval = 300;      // seconds between retries
    int reg_first_retry_interval = 0;  // first retry; 0: reg_retry_interval
    int ka_interval = 15;              // seconds; 0: no keep-alive
    std::string ka_data = "\r\n";
    int unreg_timeout = 4000;  // milliseconds destroy waits for the answer
    std::string user_agent;
    bool contact_rewrite = true;  // register the address the registrar saw
};

struct PjsuaAccountState {
    int status = 0;  // last SIP status of the registration
    std::string status_text;
    int expires = -1;  // seconds granted; -1 when not registered
    bool online_status = false;
    pj_status_t reg_last_err = 0;
};

class PjsuaAccount {
public:
    using RegStateHandler = std::function<void(int acc_id)>;

    PjsuaAccount(SipEndpoint* endpt, int acc_id, PjsuaAccountSettings settings, RegStateHandler on_reg_state);
    ~PjsuaAccount();
    PjsuaAccount(const PjsuaAccount&) = delete;
    PjsuaAccount& operator=(const PjsuaAccount&) = delete;

    int id() const { return acc_id_; }
    const PjsuaAccountSettings& settings() const { return settings_; }
    PjsuaAccountState state() const { return state_; }
    bool has_registration() const { return !settings_.reg_uri.empty(); }
    std::shared_ptr<SipTransport> transport() const { return tp_; }
    // "host:port" the registrar saw us at, once the Contact was rewritten
    // to it; empty otherwise.
    std::string contact_hostport() const;
    // "host:port" of bindings a rewrite replaced whose removal the registrar
    // has not yet confirmed.
    std::vector<std::string> stale_contacts() const;

    // Binds the account to a transport (every later request uses it).
    void set_transport(std::shared_ptr<SipTransport> tp);
    // The registrar's address for its host name, looked up before the lock
    // was taken; the registration starts from it.
    void take_registrar_address(const std::string& host, const in_addr& addr);
    // renew: register (again); otherwise unregister.
    pj_status_t set_registration(bool renew);
    void set_online_status(bool online) { state_.online_status = online; }

    // Unregisters when registered and waits up to unreg_timeout for the
    // answer. Call with the endpoint lock NOT held; the worker must run.
    void unregister_and_wait();
    // Stops every timer and pending request; no callback follows.
    void shutdown();

private:
    void on_reg_result(const SipRegResult& result);
    void schedule_retry();
    void start_keep_alive();
    void stop_keep_alive();
    static void timer_cb(pj_timer_heap_t*, pj_timer_entry* entry);

    SipEndpoint* endpt_;
    int acc_id_;
    PjsuaAccountSettings settings_;
    RegStateHandler on_reg_state_;
    std::shared_ptr<SipTransport> tp_;
    std::unique_ptr<SipRegClient> regc_;
    std::string registrar_name_;  // with registrar_addr_: given before the client exists
    in_addr registrar_addr_{};
    PjsuaAccountState state_;
    int failed_attempts_ = 0;
    bool quiet_ = false;  // shutting down: no callbacks
    pj_timer_entry retry_timer_{};
    pj_timer_entry ka_timer_{};

    std::mutex unreg_mutex_;
    std::condition_variable unreg_done_;
    bool unreg_answered_ = false;
};
