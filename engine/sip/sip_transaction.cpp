#include "engine/sip/sip_transaction.h"
#include "engine/base/pj_errno.h"

#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"

enum { TIMER_RETRANSMIT = 1, TIMER_TIMEOUT = 2 };

SipTransaction::SipTransaction(SipEndpoint* endpt, SipRole role, std::string key, std::string method)
    : endpt_(endpt), role_(role), key_(std::move(key)), method_(std::move(method)) {
    pj_timer_entry_init(&retransmit_timer_, TIMER_RETRANSMIT, this, &SipTransaction::timer_cb);
    pj_timer_entry_init(&timeout_timer_, TIMER_TIMEOUT, this, &SipTransaction::timer_cb);
}

SipTransaction::~SipTransaction() {
    // A terminated transaction has no timers left, and its endpoint may be
    // gone already (the endpoint terminates every transaction as it closes).
    if (state_ != SipTsxState::Terminated) cancel_timers();
}

std::string sip_tsx_key(SipRole role, const std::string& branch, const std::string& method) {
    const std::string m = (method == "ACK") ? "INVITE" : method;
    return (role == SipRole::Uac ? "c$" : "s$") + m + "$" + branch;
}

pj_status_t SipTransaction::transmit(const std::string& text) {
    if (!tp_) return PJ_EINVALIDOP;
    std::weak_ptr<SipTransaction> weak = weak_from_this();
    SipSendLostHandler lost = [weak](pj_status_t reason) {
        if (auto self = weak.lock()) self->on_transport_error(reason);
    };
    pj_status_t status = PJ_SUCCESS;
    // The request's connection is gone: the answer opens another (RFC 3261
    // 18.2.2), which later answers of this transaction use too.
    if (tp_->closing() && reconnect_dst_.sin_port != 0) {
        std::shared_ptr<SipTransport> used;
        status = endpt_->send_over_connection(reconnect_dst_, text, &used, lost);
        if (used) {
            tp_ = std::move(used);
            dst_ = reconnect_dst_;
        }
    } else {
        status = tp_->send_tracked(text.data(), text.size(), dst_, lost);
    }
    // A connection that fails at once fails the transaction as one that
    // fails later does; a datagram that did not go is a loss retransmission
    // covers.
    if (status != PJ_SUCCESS && tp_->reliable()) endpt_->post([lost, status] { lost(status); });
    return status;
}

void SipTransaction::on_transport_error(pj_status_t reason) {
    if (state_ == SipTsxState::Terminated) return;
    auto keep = shared_from_this();
    PJ_LOG(3, ("sip_transaction", "%s: transport failed (%d), transaction ends", key_.c_str(), reason));
    set_state(SipTsxState::Terminated);
    if (failure_handler_) failure_handler_(*this, reason);
}

void SipTransaction::set_state(SipTsxState state) {
    state_ = state;
    PJ_LOG(5, ("sip_transaction", "%s %s state %d", key_.c_str(), method_.c_str(), static_cast<int>(state)));
    if (state == SipTsxState::Terminated) {
        cancel_timers();
        endpt_->tsx_layer().remove(this);
    } else if (state == SipTsxState::Completed || state == SipTsxState::Confirmed) {
        endpt_->tsx_layer().on_answered(this);
    }
}

void SipTransaction::keep_text(std::string text) {
    const long delta = static_cast<long>(text.size()) - static_cast<long>(last_text_.size());
    last_text_ = std::move(text);
    endpt_->tsx_layer().on_kept_bytes(this, delta);
}

void SipTransaction::terminate() {
    auto keep = shared_from_this();
    set_state(SipTsxState::Terminated);
}

void SipTransaction::schedule_retransmit(long msec) {
    endpt_->cancel_timer(&retransmit_timer_);
    endpt_->schedule_timer(&retransmit_timer_, msec);
}

void SipTransaction::schedule_timeout(long msec) {
    endpt_->cancel_timer(&timeout_timer_);
    endpt_->schedule_timer(&timeout_timer_, msec);
}

void SipTransaction::cancel_timers() {
    endpt_->cancel_timer(&retransmit_timer_);
    endpt_->cancel_timer(&timeout_timer_);
}

void SipTransaction::timer_cb(pj_timer_heap_t*, pj_timer_entry* entry) {
    auto* tsx = static_cast<SipTransaction*>(entry->user_data);
    // The layer may drop its reference while the handler runs.
    auto keep = tsx->shared_from_this();
    if (tsx->state_ == SipTsxState::Terminated) return;
    if (entry->id == TIMER_RETRANSMIT)
        tsx->on_retransmit_timer();
    else
        tsx->on_timeout_timer();
}
