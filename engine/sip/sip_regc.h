// Registration client: sends REGISTER to a registrar through a client
// transaction, answers a digest challenge once, and reports every final
// outcome. Refreshing before expiry is automatic; retrying after a failure
// is the account's business.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/pj_timer.h"
#include "engine/sip/sip_auth.h"
#include "engine/sip/sip_host_lookup.h"
#include "engine/sip/sip_request.h"
#include "engine/sip/sip_transaction.h"
#include "engine/sip/sip_transport.h"

class SipEndpoint;

// Seconds before expiry at which a registration is renewed; a grant of
// twice that or less is renewed halfway through.
constexpr int SIP_REGC_REFRESH_MARGIN = 5;

struct SipRegParams {
    std::string registrar_uri;  // "sip:host:port"
    std::string id_uri;         // "sip:user@host": From and To
    std::string contact_user;   // user part of the Contact
    std::vector<SipCredential> creds;
    int expires = 300;
    int refresh_margin = SIP_REGC_REFRESH_MARGIN;  // seconds before expiry (see above)
    std::string user_agent;
    // Register again with the address the registrar saw ("received" and
    // "rport" of its answer) when that differs from ours; once the new
    // Contact is registered, the one it replaced is removed (Expires 0).
    bool contact_rewrite = false;
};

struct SipRegResult {
    pj_status_t status = 0;  // 0, or why nothing was answered
    int code = 0;            // last SIP status (408 on time-out)
    std::string reason;
    int expiration = 0;  // seconds granted (0 after unregistering or failing)
    bool unregistering = false;
};

class SipRegClient {
public:
    using Callback = std::function<void(const SipRegResult&)>;

    SipRegClient(SipEndpoint* endpt, std::shared_ptr<SipTransport> tp, SipRegParams params, Callback cb);
    ~SipRegClient();
    SipRegClient(const SipRegClient&) = delete;
    SipRegClient& operator=(const SipRegClient&) = delete;

    // Resolves the registrar address; false when the URI is unusable or
    // names a host whose address is not known yet. A name is never looked
    // up here (the caller holds the lock, or is the worker): the address
    // found last serves, and a fresh lookup runs for the next time.
    bool resolve();
    // The registrar's address, looked up by the caller before it took the lock.
    void take_looked_up(const std::string& host, const in_addr& addr);
    // renew: REGISTER with the configured expiry; otherwise Expires 0.
    pj_status_t send(bool renew);
    void cancel_refresh();
    // Drops the pending transaction (its answer is then ignored).
    void abandon();

    const sockaddr_in& registrar_addr() const { return registrar_; }
    bool pending() const { return static_cast<bool>(tsx_); }
    const SipTransport* transport() const { return tp_.get(); }
    // "host:port" our Contact names: the registrar's view of us after a
    // rewrite, else the transport's own address.
    std::string contact_hostport() const;
    // Only the rewritten one; empty while no rewrite took place.
    const std::string& rewritten_contact() const { return rewritten_contact_; }
    // "host:port" of bindings a rewrite replaced and that are not removed yet.
    const std::vector<std::string>& stale_contacts() const { return stale_contacts_; }
    void set_transport(std::shared_ptr<SipTransport> tp) { tp_ = std::move(tp); }

private:
    SipRequest build_request(int expires, const std::vector<std::string>& contact_hostports);
    pj_status_t send_fresh();
    pj_status_t send_request(const SipRequest& req);
    void on_response(int code, pjsip_rx_data* rdata);
    void remove_stale_bindings();
    pj_status_t send_removal(const SipRequest& req);
    void on_removal_response(int code, pjsip_rx_data* rdata);
    bool answer_challenge(pjsip_rx_data* rdata);
    bool rewrite_contact(const osip_message_t* resp);
    int granted_expiry(const osip_message_t* resp) const;
    long refresh_delay_ms(int granted) const;
    static void refresh_cb(pj_timer_heap_t*, pj_timer_entry* entry);

    SipEndpoint* endpt_;
    std::shared_ptr<SipTransport> tp_;
    SipRegParams params_;
    Callback cb_;

    sockaddr_in registrar_{};
    std::string registrar_host_;
    std::string known_host_;  // the name known_addr_ belongs to
    in_addr known_addr_{};
    bool known_fresh_ = false;  // just taken from the caller: no lookup needed yet
    SipHostLookup lookup_;      // under way, or answered and not taken yet
    std::string call_id_;
    std::string from_tag_;
    unsigned cseq_ = 0;
    int current_expires_ = 0;
    bool auth_tried_ = false;   // a retry with credentials is in flight
    bool stale_tried_ = false;  // and one with a nonce renewed as stale
    int interval_retries_ = 0;  // sent again after 423 for this registration
    SipAuthSession auth_;
    std::string rewritten_contact_;  // "host:port", empty until a rewrite
    std::vector<std::string> stale_contacts_;
    std::shared_ptr<SipTransaction> tsx_;
    SipRequest last_request_;
    // The removal of stale bindings runs beside the registration proper and
    // reports nothing; a failed one is tried again after the next success.
    std::shared_ptr<SipTransaction> removal_tsx_;
    SipRequest removal_request_;
    bool removal_auth_tried_ = false;
    pj_timer_entry refresh_timer_{};
    std::shared_ptr<bool> alive_;
};
