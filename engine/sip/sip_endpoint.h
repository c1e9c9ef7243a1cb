// The SIP endpoint: owns the transports, the timer heap, the transaction
// layer and the registered modules, and runs one worker thread that polls the
// sockets and the timers. Everything that changes SIP state runs under the
// endpoint's recursive lock, so an API call raises its events on the calling
// thread and network or timer events on the worker thread.
#pragma once

#include "engine/base/pj_errno.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/pj_lock.h"
#include "engine/base/pj_timer.h"
#include "engine/sip/sip_module.h"
#include "engine/sip/sip_name_resolver.h"
#include "engine/sip/sip_transaction_layer.h"

// Where the answers to a request go. Over UDP: the top Via's address, or
// where the request came from with "rport" or a Via name. Over TCP: the
// request's connection, and once that has closed (RFC 3261 18.2.2) a new
// connection to the address it came from, at the port its top Via names
// (5060 when none); no reconnection for a Via of another transport (TLS).
struct SipResponseRoute {
    sockaddr_in dst{};
    bool reconnect = false;
    sockaddr_in reconnect_dst{};
};

class SipEndpoint {
public:
    SipEndpoint();
    ~SipEndpoint();
    SipEndpoint(const SipEndpoint&) = delete;
    SipEndpoint& operator=(const SipEndpoint&) = delete;

    // Starts the worker thread; stop_worker joins it. Both are idempotent.
    pj_status_t start_worker();
    void stop_worker();
    bool worker_running() const { return worker_.joinable(); }
    bool on_worker_thread() const { return worker_.joinable() && std::this_thread::get_id() == worker_.get_id(); }

    void lock() { pj_mutex_lock(mutex_); }
    void unlock() { pj_mutex_unlock(mutex_); }
    pj_mutex_t* mutex() { return mutex_; }

    pj_status_t register_module(pjsip_module* mod);
    pj_status_t unregister_module(pjsip_module* mod);

    // Sockets polled by the worker. The callback runs WITHOUT the lock: it
    // reads and parses on its own and takes the lock for each message, so
    // a call from another thread waits for one message's work at most.
    // Adding a socket wakes a worker that is waiting. `on_writable` runs
    // (also without the lock) while want_writable is on for the socket.
    void add_poll(int fd, std::function<void()> on_readable, std::function<void()> on_writable = {});
    void remove_poll(int fd);
    // Whether the worker also waits for the socket to take more bytes (a
    // queue to flush, a connect under way); turning it on wakes the worker.
    void want_writable(int fd, bool on);

    // Runs `job` on the worker under the lock once the current event is
    // handled: for reports that must not run inside the code that caused
    // them. Jobs still waiting when the endpoint goes are dropped.
    void post(std::function<void()> job);

    pj_timer_heap_t* timer_heap() { return heap_; }
    pj_status_t schedule_timer(pj_timer_entry* entry, long msec);
    void cancel_timer(pj_timer_entry* entry);

    void add_transport(std::shared_ptr<SipTransport> tp);
    void remove_transport(SipTransport* tp);
    std::shared_ptr<SipTransport> find_transport(SipTransport* tp);
    // Closes and forgets every transport.
    void shutdown_transports();

    // Parses one packet received on `tp` from `src` (without the lock),
    // then dispatches it under the lock.
    void receive_packet(SipTransport* tp, const char* data, size_t len, const sockaddr_in& src);

    SipTransactionLayer& tsx_layer() { return tsx_layer_; }
    // Host names are looked up here, never on the worker.
    SipNameResolver& resolver() { return resolver_; }

    // Statelessly sends a response to the address RFC 3261 (and rport) names.
    // A To tag the response adds is derived from the request (RFC 3261
    // 8.2.7), so a retransmission is answered again with the same tag.
    pj_status_t send_response_stateless(pjsip_rx_data* rdata, osip_message_t* resp);
    // Answers a request the engine keeps no state for (a refusal, or an
    // answer that depends on the request alone): nothing is kept, so no
    // rate of such requests can fill the transaction table; a
    // retransmission is answered again the same way. ACK gets no answer.
    pj_status_t respond_stateless(pjsip_rx_data* rdata, SipMsgPtr resp);
    // Answers a request through a server transaction (none for ACK): for
    // requests that belong to a call.
    pj_status_t respond(pjsip_rx_data* rdata, SipMsgPtr resp);
    // Where responses to this request go, from one reading of its top Via
    // (false when it has none and came over UDP).
    static bool response_route(const pjsip_rx_data* rdata, SipResponseRoute* route);
    // The same, only where they go while the request's transport is open.
    static bool response_dest(const pjsip_rx_data* rdata, sockaddr_in* dst);
    // Sends over an open TCP connection to `dst`, or opens one; the
    // connection used goes to `used`.
    // `on_lost` hears when the message never goes out after all.
    pj_status_t send_over_connection(const sockaddr_in& dst, const std::string& text,
                                     std::shared_ptr<SipTransport>* used, const SipSendLostHandler& on_lost = {});

    // Runs one round of polling and timers; `max_msec` bounds the wait.
    void handle_events(long max_msec);

    // Told when a connection-oriented transport comes up or goes down
    // (status 0 when connected, else why it went down); runs under the lock.
    std::function<void(SipTransport& tp, bool connected, pj_status_t status)> on_transport_state;

    // Values the handlers put into responses.
    std::string user_agent = "PJSUA";
    std::string allow = "INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS";

private:
    struct PollSource {
        unsigned long id;
        std::function<void()> on_readable;
        std::function<void()> on_writable;
        bool want_write = false;
    };
    void run_posted();
    void worker_main();
    void dispatch_request(pjsip_rx_data* rdata);
    void dispatch_response(pjsip_rx_data* rdata);

    pj_mutex_t* mutex_ = nullptr;
    pj_timer_heap_t* heap_ = nullptr;
    SipTransactionLayer tsx_layer_;
    std::vector<pjsip_module*> modules_;
    std::vector<std::shared_ptr<SipTransport>> transports_;

    std::mutex poll_mutex_;
    std::map<int, PollSource> polls_;
    unsigned long next_poll_id_ = 1;
    std::vector<std::function<void()>> posted_;  // under poll_mutex_

    void wake();

    std::thread worker_;
    std::atomic<bool> quit_{false};
    int wake_fd_ = -1;  // eventfd: a new socket or a stop ends the worker's wait
    SipNameResolver resolver_{this};
    // Mixed into the To tags of stateless answers, so they cannot be guessed.
    std::string tag_secret_;
};
