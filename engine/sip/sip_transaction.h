// A SIP transaction (RFC 3261 section 17): the common part of the four state
// machines. Every method runs under the endpoint lock.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "engine/base/pj_timer.h"
#include "engine/sip/sip_module.h"
#include "engine/sip/sip_msg.h"

class SipEndpoint;

// RFC 3261 timer values in milliseconds.
constexpr long PJSIP_T1_TIMEOUT = 500;
constexpr long PJSIP_T2_TIMEOUT = 4000;
constexpr long PJSIP_T4_TIMEOUT = 5000;
constexpr long PJSIP_TD_TIMEOUT = 32000;

enum class SipTsxState {
    Null,
    Calling,
    Trying,
    Proceeding,
    Completed,
    Confirmed,
    Terminated,
};

enum class SipRole { Uac, Uas };

class SipTransaction : public std::enable_shared_from_this<SipTransaction> {
public:
    // Final outcome or provisional answer for a client transaction: the status
    // code and the response (null for a time-out, 408, or transport error, 503).
    using ResponseHandler = std::function<void(SipTransaction& tsx, int code, pjsip_rx_data* rdata)>;

    SipTransaction(SipEndpoint* endpt, SipRole role, std::string key, std::string method);
    virtual ~SipTransaction();

    const std::string& key() const { return key_; }
    const std::string& method() const { return method_; }
    SipRole role() const { return role_; }
    SipTsxState state() const { return state_; }
    int status_code() const { return status_code_; }

    // Client side: a response matched this transaction.
    virtual void on_rx_response(pjsip_rx_data*) {}
    // Server side: a retransmission of the request (or the ACK) arrived.
    virtual void on_rx_request(pjsip_rx_data*) {}
    // Server side: sends a response and moves the state machine.
    virtual pj_status_t send_response(SipMsgPtr) { return -1; }
    // Ends the transaction at once (e.g. at shutdown), without reporting.
    void terminate();
    // Server side over TCP: where answers go over a new connection once the
    // request's connection has closed.
    void set_reconnect_dest(const sockaddr_in& dst) { reconnect_dst_ = dst; }
    // Bytes of the last answer or request kept for retransmission.
    size_t kept_bytes() const { return last_text_.size(); }
    // What was sent could not be delivered (RFC 3261 17.1.4, 17.2.4): the
    // transaction ends, and its user hears of it (a client's handler as a
    // 503, a server's failure handler).
    virtual void on_transport_error(pj_status_t reason);
    // Server side: told when the transaction ends because its answer could
    // not be delivered.
    using FailureHandler = std::function<void(SipTransaction& tsx, pj_status_t reason)>;
    void set_failure_handler(FailureHandler handler) { failure_handler_ = std::move(handler); }

protected:
    pj_status_t transmit(const std::string& text);
    // Keeps what a retransmission resends; the layer counts its bytes.
    void keep_text(std::string text);
    void set_state(SipTsxState state);
    void schedule_retransmit(long msec);
    void schedule_timeout(long msec);
    void cancel_timers();
    virtual void on_retransmit_timer() {}
    virtual void on_timeout_timer() {}

    SipEndpoint* endpt_;
    SipRole role_;
    std::string key_;
    std::string method_;
    SipTsxState state_ = SipTsxState::Null;
    int status_code_ = 0;
    std::shared_ptr<SipTransport> tp_;
    sockaddr_in dst_{};
    std::string last_text_;  // what a retransmission resends
    long retransmit_interval_ = PJSIP_T1_TIMEOUT;
    sockaddr_in reconnect_dst_{};  // no port: answers only on the request's transport

private:
    friend class SipTransactionLayer;
    static void timer_cb(pj_timer_heap_t*, pj_timer_entry* entry);
    // Where the layer lists it among answered server transactions.
    std::list<SipTransaction*>::iterator answered_at_;
    bool answered_listed_ = false;
    FailureHandler failure_handler_;
    pj_timer_entry retransmit_timer_{};
    pj_timer_entry timeout_timer_{};
};

// Transaction key: branch and method; ACK joins its INVITE.
std::string sip_tsx_key(SipRole role, const std::string& branch, const std::string& method);
