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
static std::string uas_key(const osip_message_t* msg, const std::string& branch) {
    return sip_tsx_key(SipRole::Uas, branch + "$" + sip_msg_top_sent_by(msg), msg->sip_method);
}

std::shared_ptr<SipTransaction> SipTransactionLayer::create_uas(pjsip_rx_data* rdata) {
    const std::string method = rdata->msg->sip_method ? rdata->msg->sip_method : "";
    const std::string branch = sip_msg_top_branch(rdata->msg);
    if (method.empty() || method == "ACK") return nullptr;
    // A request without a branch (RFC 2543 peer) still gets a private key.
    const std::string key =
        uas_key(rdata->msg, branch.empty() ? sip_msg_call_id(rdata->msg) + "/" + rdata->msg->cseq->number : branch);
    if (table_.count(key) || server_full()) return nullptr;
    sockaddr_in dst{};
    if (!SipEndpoint::response_dest(rdata, &dst)) return nullptr;
    std::shared_ptr<SipTransaction> tsx;
    if (method == "INVITE")
        tsx = std::make_shared<SipUasInviteTsx>(endpt_, key, rdata->tp, dst);
    else
        tsx = std::make_shared<SipUasTsx>(endpt_, key, method, rdata->tp, dst);
    sockaddr_in reconnect{};
    if (SipEndpoint::response_reconnect_dest(rdata, &reconnect)) tsx->set_reconnect_dest(reconnect);
    table_[key] = tsx;
    ++server_count_;
    return tsx;
}

bool SipTransactionLayer::on_rx_request(pjsip_rx_data* rdata) {
    const std::string branch = sip_msg_top_branch(rdata->msg);
    if (branch.empty()) return false;
    auto it = table_.find(uas_key(rdata->msg, branch));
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

void SipTransactionLayer::remove(SipTransaction* tsx) {
    auto it = table_.find(tsx->key());
    if (it != table_.end() && it->second.get() == tsx) {
        if (tsx->role() == SipRole::Uas) --server_count_;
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
}
