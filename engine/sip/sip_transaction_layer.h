// Keeps the live transactions by key and creates them.
#pragma once

#include <list>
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
    // A server transaction for a received request (not ACK). Null when one
    // is already kept under its key, or when the table holds nothing it may
    // let go of to make room.
    std::shared_ptr<SipTransaction> create_uas(pjsip_rx_data* rdata);

    // Routes a received message to its transaction; false when none matches.
    bool on_rx_request(pjsip_rx_data* rdata);
    bool on_rx_response(pjsip_rx_data* rdata);

    void remove(SipTransaction* tsx);
    std::shared_ptr<SipTransaction> find(const std::string& key) const;
    size_t count() const { return table_.size(); }

    // Only requests the engine takes state for reach the table (a call, its
    // CANCEL, requests inside its dialog): refusals are answered without
    // one. Its size is still bounded, by count and by the bytes it keeps
    // (keys and last answers). A server transaction that has sent its final
    // answer only absorbs retransmissions; when a new one needs the room,
    // the oldest such is let go of. One still waiting for its final answer
    // (a ringing call) is never let go of.
    static constexpr size_t kMaxServerTransactions = 2000;
    static constexpr size_t kMaxServerBytes = 2 * 1024 * 1024;
    size_t server_count() const { return server_count_; }
    size_t server_bytes() const { return server_bytes_; }

    // A server transaction has sent its final answer (Completed or Confirmed).
    void on_answered(SipTransaction* tsx);
    // A server transaction now keeps `delta` more (or fewer) bytes.
    void on_kept_bytes(SipTransaction* tsx, long delta);

    // Ends every transaction without reporting (shutdown).
    void terminate_all();

private:
    bool server_room(size_t key_bytes) const;
    void let_go_oldest_answered();

    SipEndpoint* endpt_;
    std::map<std::string, std::shared_ptr<SipTransaction>> table_;
    size_t server_count_ = 0;
    size_t server_bytes_ = 0;
    // Answered server transactions, oldest answer first.
    std::list<SipTransaction*> answered_;
};
