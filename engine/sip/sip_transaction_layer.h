// Keeps the live transactions by key and creates them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/sip/sip_request.h"
#include "engine/sip/sip_transaction.h"

class SipTransactionLayer {
public:
    explicit SipTransactionLayer(SipEndpoint* endpt) : endpt_(endpt) {}

    // Sends a request through a new client transaction (INVITE or not). The
    // request's top Via must carry a branch. `tp` and `dst` say where it goes.
    std::shared_ptr<SipTransaction> send_request(const SipRequest& req, std::shared_ptr<SipTransport> tp,
                                                 const sockaddr_in& dst, SipTransaction::ResponseHandler handler,
                                                 pj_status_t* status = nullptr);
    // A server transaction for a received request (not ACK).
    std::shared_ptr<SipTransaction> create_uas(pjsip_rx_data* rdata);

    // Routes a received message to its transaction; false when none matches.
    bool on_rx_request(pjsip_rx_data* rdata);
    bool on_rx_response(pjsip_rx_data* rdata);

    void remove(SipTransaction* tsx);
    std::shared_ptr<SipTransaction> find(const std::string& key) const;
    size_t count() const { return table_.size(); }
    // Live server transactions are capped: each is kept for up to 32 s.
    static constexpr size_t kMaxServerTransactions = 2000;
    size_t server_count() const { return server_count_; }
    bool server_full() const { return server_count_ >= kMaxServerTransactions; }
    // Ends every transaction without reporting (shutdown).
    void terminate_all();

private:
    SipEndpoint* endpt_;
    std::map<std::string, std::shared_ptr<SipTransaction>> table_;
    size_t server_count_ = 0;
};
