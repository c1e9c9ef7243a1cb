#include "engine/sip/sip_tcp_connection_table.h"

#include <sys/resource.h>

#include <algorithm>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_transport_tcp.h"

static const char* THIS_FILE = "sip_tcp_table";

namespace {

// Transactions and dialogs hold the transport they use; the endpoint's list
// holds an open connection once more, while this table and the poller only
// watch it. So a connection anyone else holds is in use.
bool in_use(const std::weak_ptr<SipTcpConnection>& conn) {
    return conn.use_count() > 1;
}

}  // namespace

SipTcpConnectionTable::SipTcpConnectionTable(SipEndpoint* endpt) : endpt_(endpt), limit_(limit_for_file_limit()) {
    pj_timer_entry_init(&timer_, 0, this, &SipTcpConnectionTable::on_timer);
}

SipTcpConnectionTable::~SipTcpConnectionTable() {
    if (!stopped_) stop();
}

std::size_t SipTcpConnectionTable::limit_for_file_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return kMaxConnections;
    return std::clamp<std::size_t>(static_cast<std::size_t>(files.rlim_cur / 4), 1, kMaxConnections);
}

void SipTcpConnectionTable::set_limit(std::size_t limit) {
    limit_ = std::max<std::size_t>(limit, 1);
}

void SipTcpConnectionTable::prune() {
    conns_.erase(std::remove_if(conns_.begin(), conns_.end(),
                                [](const std::weak_ptr<SipTcpConnection>& weak) {
                                    const auto conn = weak.lock();
                                    return !conn || conn->closing();
                                }),
                 conns_.end());
}

std::size_t SipTcpConnectionTable::size() {
    pj_mutex_guard guard(endpt_->mutex());
    prune();
    return conns_.size();
}

std::vector<std::weak_ptr<SipTcpConnection>>::iterator SipTcpConnectionTable::nearest_idle() {
    auto nearest = conns_.end();
    pj_time_val nearest_deadline{};
    for (auto it = conns_.begin(); it != conns_.end(); ++it) {
        if (in_use(*it)) continue;
        const pj_time_val deadline = it->lock()->deadline();
        if (nearest == conns_.end() || PJ_TIME_VAL_LT(deadline, nearest_deadline)) {
            nearest = it;
            nearest_deadline = deadline;
        }
    }
    return nearest;
}

bool SipTcpConnectionTable::admit(const std::shared_ptr<SipTcpConnection>& conn) {
    pj_mutex_guard guard(endpt_->mutex());
    if (stopped_) return true;
    prune();
    while (conns_.size() >= limit_) {
        // Of the idle ones, the one nearest its time-out goes: a peer that
        // finished its messages outlasts one that only holds a connection
        // open.
        const auto nearest = nearest_idle();
        if (nearest == conns_.end()) {
            PJ_LOG(3, (THIS_FILE, "%zu TCP connections open, each in use by a call or transaction: refusing %s:%d",
                       limit_, sip_addr_host(conn->remote_addr()).c_str(), sip_addr_port(conn->remote_addr())));
            conn->close_now(PJ_ETOOMANYCONN);
            return false;
        }
        const auto victim = nearest->lock();
        conns_.erase(nearest);
        PJ_LOG(3, (THIS_FILE, "%zu TCP connections open: closing the idle one from %s:%d", limit_,
                   sip_addr_host(victim->remote_addr()).c_str(), sip_addr_port(victim->remote_addr())));
        victim->close_now(PJ_ETOOMANYCONN);
    }
    conns_.push_back(conn);
    schedule_sweep(conn->deadline());
    return true;
}

void SipTcpConnectionTable::stop() {
    pj_mutex_guard guard(endpt_->mutex());
    stopped_ = true;
    endpt_->cancel_timer(&timer_);
    conns_.clear();
}

void SipTcpConnectionTable::on_timer(pj_timer_heap_t*, pj_timer_entry* entry) {
    static_cast<SipTcpConnectionTable*>(entry->user_data)->sweep();
}

void SipTcpConnectionTable::sweep() {
    pj_mutex_guard guard(endpt_->mutex());
    if (stopped_) return;
    prune();
    pj_time_val now{};
    pj_gettickcount(&now);
    std::vector<std::shared_ptr<SipTcpConnection>> expired;
    for (const auto& weak : conns_) {
        auto conn = weak.lock();
        if (PJ_TIME_VAL_LTE(conn->deadline(), now)) expired.push_back(std::move(conn));
    }
    for (const auto& conn : expired) {
        PJ_LOG(4, (THIS_FILE, "Closing TCP connection from %s:%d: timed out",
                   sip_addr_host(conn->remote_addr()).c_str(), sip_addr_port(conn->remote_addr())));
        conn->close_now(PJ_ETIMEDOUT);
    }
    prune();
    if (conns_.empty()) return;
    // A deadline set from now on lies at least one message time-out ahead,
    // so a sweep by then sees every connection in time.
    pj_time_val due = now;
    pj_time_val step{kMessageTimeoutMsec / 1000, kMessageTimeoutMsec % 1000};
    PJ_TIME_VAL_ADD(due, step);
    for (const auto& weak : conns_) {
        const pj_time_val deadline = weak.lock()->deadline();
        if (PJ_TIME_VAL_LT(deadline, due)) due = deadline;
    }
    schedule_sweep(due);
}

void SipTcpConnectionTable::schedule_sweep(const pj_time_val& due) {
    if (pj_timer_entry_running(&timer_)) {
        if (PJ_TIME_VAL_LTE(due_, due)) return;
        endpt_->cancel_timer(&timer_);
    }
    pj_time_val now{};
    pj_gettickcount(&now);
    pj_time_val delay = due;
    PJ_TIME_VAL_SUB(delay, now);
    if (delay.sec < 0) delay = pj_time_val{0, 0};
    due_ = due;
    endpt_->schedule_timer(&timer_, PJ_TIME_VAL_MSEC(delay));
}
