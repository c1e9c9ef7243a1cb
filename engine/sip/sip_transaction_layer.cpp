#include "engine/sip/sip_transaction_layer.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_uac_invite_tsx.h"
#include "engine/sip/sip_uac_tsx.h"
#include "engine/sip/sip_uas_invite_tsx.h"
#include "engine/sip/sip_uas_tsx.h"

std::shared_ptr<SipTransaction> SipTransactionLayer::send_request(const SipRequest& req,
                                                                  std::shared_ptr<SipTransport> tp,
                                                                  const sockaddr_in& dst,
                                                                  SipTransaction::ResponseHandler handler,
                                                                  pj_status_t* status) {
    pj_status_t dummy = PJ_SUCCESS;
    pj_status_t& rc = status ? *status : dummy;
    if (!tp || req.method().empty()) {
        rc = PJ_EINVAL;
        return nullptr;
    }
    const std::string& method = req.method();
    const std::string branch = req.branch();
    if (branch.empty() || method == "ACK") {
        rc = PJ_EINVAL;
        return nullptr;
    }
    const std::string key = sip_tsx_key(SipRole::Uac, branch, method);
    if (table_.count(key)) {
        rc = PJ_EEXISTS;
        return nullptr;
    }
    std::string text = req.print();
    std::shared_ptr<SipUacTsxBase> tsx;
    if (method == "INVITE")
        tsx = std::make_shared<SipUacInviteTsx>(endpt_, key, req, tp, dst, std::move(text), std::move(handler));
    else
        tsx = std::make_shared<SipUacTsx>(endpt_, key, method, tp, dst, std::move(text), std::move(handler));
    table_[key] = tsx;
    rc = tsx->start();
    if (rc != PJ_SUCCESS) {
        tsx->terminate();
        return nullptr;
    }
    return tsx;
}

// A server transaction is told apart by branch, sent-by and method (RFC 3261
// 17.2.3): another sender reusing a branch starts a transaction of its own.
// A request without a branch (an RFC 2543 peer) is told apart by Call-ID and
// CSeq number instead, so that its retransmissions and its ACK find it too.
static std::string uas_key(const osip_message_t* msg) {
    const std::string branch = sip_msg_top_branch(msg);
    const std::string id = branch.empty() ? sip_msg_call_id(msg) + "/" + msg->cseq->number : branch;
    return sip_tsx_key(SipRole::Uas, id + "$" + sip_msg_top_sent_by(msg), msg->sip_method);
}

// What an entry keeps besides its fixed size: the key twice (table and
// transaction) and the method; the last answer is added as it is sent.
static size_t entry_bytes(const SipTransaction& tsx) {
    return 2 * tsx.key().size() + tsx.method().size();
}

bool SipTransactionLayer::server_room(size_t key_bytes) const {
    return server_count_ < kMaxServerTransactions && server_bytes_ + key_bytes <= kMaxServerBytes;
}

void SipTransactionLayer::let_go_oldest_answered() {
    SipTransaction* oldest = answered_.front();
    PJ_LOG(4, ("sip_transaction", "Table full: letting go of answered %s", oldest->key().c_str()));
    oldest->terminate();  // removes it from the table and from answered_
}

std::shared_ptr<SipTransaction> SipTransactionLayer::create_uas(pjsip_rx_data* rdata) {
    const std::string method = rdata->msg->sip_method ? rdata->msg->sip_method : "";
    if (method.empty() || method == "ACK") return nullptr;
    const std::string key = uas_key(rdata->msg);
    if (table_.count(key)) return nullptr;
    SipResponseRoute route;
    if (!SipEndpoint::response_route(rdata, &route)) return nullptr;
    const size_t key_bytes = 2 * key.size() + method.size();
    if (key_bytes > kMaxServerBytes) return nullptr;
    while (!server_room(key_bytes) && !answered_.empty()) let_go_oldest_answered();
    if (!server_room(key_bytes)) return nullptr;
    std::shared_ptr<SipTransaction> tsx;
    if (method == "INVITE")
        tsx = std::make_shared<SipUasInviteTsx>(endpt_, key, rdata->tp, route.dst);
    else
        tsx = std::make_shared<SipUasTsx>(endpt_, key, method, rdata->tp, route.dst);
    if (route.reconnect) tsx->set_reconnect_dest(route.reconnect_dst);
    table_[key] = tsx;
    ++server_count_;
    server_bytes_ += entry_bytes(*tsx);
    return tsx;
}

bool SipTransactionLayer::on_rx_request(pjsip_rx_data* rdata) {
    auto it = table_.find(uas_key(rdata->msg));
    if (it == table_.end()) return false;
    auto tsx = it->second;
    tsx->on_rx_request(rdata);
    return true;
}

bool SipTransactionLayer::on_rx_response(pjsip_rx_data* rdata) {
    const std::string branch = sip_msg_top_branch(rdata->msg);
    if (branch.empty()) return false;
    auto it = table_.find(sip_tsx_key(SipRole::Uac, branch, sip_msg_method(rdata->msg)));
    if (it == table_.end()) return false;
    auto tsx = it->second;
    tsx->on_rx_response(rdata);
    return true;
}

void SipTransactionLayer::on_answered(SipTransaction* tsx) {
    if (tsx->role() != SipRole::Uas || tsx->answered_listed_) return;
    auto it = table_.find(tsx->key());
    if (it == table_.end() || it->second.get() != tsx) return;
    tsx->answered_at_ = answered_.insert(answered_.end(), tsx);
    tsx->answered_listed_ = true;
}

void SipTransactionLayer::on_kept_bytes(SipTransaction* tsx, long delta) {
    if (tsx->role() != SipRole::Uas) return;
    auto it = table_.find(tsx->key());
    if (it == table_.end() || it->second.get() != tsx) return;
    server_bytes_ = static_cast<size_t>(static_cast<long>(server_bytes_) + delta);
}

void SipTransactionLayer::remove(SipTransaction* tsx) {
    auto it = table_.find(tsx->key());
    if (it != table_.end() && it->second.get() == tsx) {
        if (tsx->role() == SipRole::Uas) {
            --server_count_;
            server_bytes_ -= entry_bytes(*tsx) + tsx->kept_bytes();
            if (tsx->answered_listed_) answered_.erase(tsx->answered_at_);
            tsx->answered_listed_ = false;
        }
        table_.erase(it);
    }
}

std::shared_ptr<SipTransaction> SipTransactionLayer::find(const std::string& key) const {
    auto it = table_.find(key);
    return it == table_.end() ? nullptr : it->second;
}

void SipTransactionLayer::terminate_all() {
    while (!table_.empty()) {
        auto tsx = table_.begin()->second;
        tsx->terminate();
        table_.erase(tsx->key());
    }
    server_count_ = 0;
    server_bytes_ = 0;
    answered_.clear();
}
