#include "engine/pjsua/account_registration.h"

#include <chrono>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_errno.h"

static const char* THIS_FILE = "pjsua_acc.c";

enum { TIMER_RETRY = 1, TIMER_KEEP_ALIVE = 2 };

static std::string user_of(const std::string& uri) {
    const auto colon = uri.find(':');
    const auto at = uri.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon) return {};
    return uri.substr(colon + 1, at - colon - 1);
}

PjsuaAccount::PjsuaAccount(SipEndpoint* endpt, int acc_id, PjsuaAccountSettings settings, RegStateHandler on_reg_state)
    : endpt_(endpt), acc_id_(acc_id), settings_(std::move(settings)), on_reg_state_(std::move(on_reg_state)) {
    pj_timer_entry_init(&retry_timer_, TIMER_RETRY, this, &PjsuaAccount::timer_cb);
    pj_timer_entry_init(&ka_timer_, TIMER_KEEP_ALIVE, this, &PjsuaAccount::timer_cb);
}

PjsuaAccount::~PjsuaAccount() {
    shutdown();
}

void PjsuaAccount::set_transport(std::shared_ptr<SipTransport> tp) {
    tp_ = std::move(tp);
    if (regc_) regc_->set_transport(tp_);
}

void PjsuaAccount::take_registrar_address(const std::string& host, const in_addr& addr) {
    registrar_name_ = host;
    registrar_addr_ = addr;
    if (regc_) regc_->take_looked_up(host, addr);
}

pj_status_t PjsuaAccount::set_registration(bool renew) {
    if (!has_registration()) return PJ_EINVALIDOP;
    if (!tp_) return PJSIP_ETPNOTAVAIL;
    if (!regc_) {
        SipRegParams params;
        params.registrar_uri = settings_.reg_uri;
        params.id_uri = settings_.id;
        params.contact_user = user_of(settings_.id);
        params.creds = settings_.creds;
        params.expires = settings_.reg_timeout;
        params.refresh_margin = settings_.reg_delay_before_refresh;
        params.user_agent = settings_.user_agent;
        params.contact_rewrite = settings_.contact_rewrite;
        regc_ =
            std::make_unique<SipRegClient>(endpt_, tp_, params, [this](const SipRegResult& r) { on_reg_result(r); });
        if (!registrar_name_.empty()) regc_->take_looked_up(registrar_name_, registrar_addr_);
    }
    endpt_->cancel_timer(&retry_timer_);
    if (!renew) stop_keep_alive();
    // A registrar that cannot be resolved or reached now is a failed
    // attempt like a silent one: reported, and retried later.
    pj_status_t status = PJ_SUCCESS;
    if (!regc_->resolve()) {
        PJ_LOG(1, (THIS_FILE, "Unable to resolve registrar %s", settings_.reg_uri.c_str()));
        status = PJ_ERESOLVE;
    } else {
        status = regc_->send(renew);
    }
    if (status != PJ_SUCCESS) {
        PJ_LOG(2, (THIS_FILE, "Unable to send REGISTER: %d", status));
        SipRegResult failed;
        failed.status = status;
        failed.code = 503;
        failed.reason = status == PJ_ERESOLVE ? "Unable to resolve registrar" : "Unable to send";
        failed.unregistering = !renew;
        on_reg_result(failed);
    }
    return PJ_SUCCESS;
}

void PjsuaAccount::on_reg_result(const SipRegResult& result) {
    state_.status = result.code;
    state_.status_text = result.reason;
    state_.reg_last_err = result.status;
    if (result.unregistering) {
        state_.expires = -1;
        {
            std::lock_guard<std::mutex> guard(unreg_mutex_);
            unreg_answered_ = true;
        }
        unreg_done_.notify_all();
        if (quiet_) return;
    } else if (result.code / 100 == 2 && result.expiration > 0) {
        state_.expires = result.expiration;
        failed_attempts_ = 0;
        PJ_LOG(3, (THIS_FILE, "%s: registration success, status=%d (%s), will re-register in %d seconds",
                   settings_.id.c_str(), result.code, result.reason.c_str(), result.expiration));
        start_keep_alive();
    } else {
        state_.expires = -1;
        stop_keep_alive();
        PJ_LOG(2, (THIS_FILE, "%s: registration failed, status=%d (%s)", settings_.id.c_str(), result.code,
                   result.reason.c_str()));
        // Every failure is retried, a 4xx too: a server still provisioning
        // the account turns it away with 403 or 404 for a while.
        schedule_retry();
    }
    if (!quiet_ && on_reg_state_) on_reg_state_(acc_id_);
}

void PjsuaAccount::schedule_retry() {
    if (settings_.reg_retry_interval <= 0) return;
    const int first =
        settings_.reg_first_retry_interval > 0 ? settings_.reg_first_retry_interval : settings_.reg_retry_interval;
    const int delay = failed_attempts_ == 0 ? first : settings_.reg_retry_interval;
    ++failed_attempts_;
    PJ_LOG(4, (THIS_FILE, "Scheduling re-registration retry in %d seconds", delay));
    endpt_->cancel_timer(&retry_timer_);
    endpt_->schedule_timer(&retry_timer_, delay * 1000L);
}

void PjsuaAccount::start_keep_alive() {
    endpt_->cancel_timer(&ka_timer_);
    if (settings_.ka_interval > 0 && !tp_->reliable())
        endpt_->schedule_timer(&ka_timer_, settings_.ka_interval * 1000L);
}

void PjsuaAccount::stop_keep_alive() {
    endpt_->cancel_timer(&ka_timer_);
}

void PjsuaAccount::timer_cb(pj_timer_heap_t*, pj_timer_entry* entry) {
    auto* self = static_cast<PjsuaAccount*>(entry->user_data);
    if (entry->id == TIMER_RETRY) {
        self->set_registration(true);
        return;
    }
    if (self->tp_ && self->regc_) {
        const auto& data = self->settings_.ka_data;
        self->tp_->send(data.data(), data.size(), self->regc_->registrar_addr());
        PJ_LOG(5, (THIS_FILE, "Keep-alive sent to %s:%d", sip_addr_host(self->regc_->registrar_addr()).c_str(),
                   sip_addr_port(self->regc_->registrar_addr())));
    }
    self->start_keep_alive();
}

void PjsuaAccount::unregister_and_wait() {
    endpt_->lock();
    endpt_->cancel_timer(&retry_timer_);
    stop_keep_alive();
    const bool registered = regc_ && state_.expires > 0;
    {
        std::lock_guard<std::mutex> guard(unreg_mutex_);
        unreg_answered_ = false;
    }
    // The answer to the unregistration is reported like any other: with the
    // account offline by now, a 200 tells the application the engine has
    // gone and must be started again for the next account.
    const bool sent = registered && regc_->send(false) == PJ_SUCCESS;
    if (!sent) quiet_ = true;
    endpt_->unlock();
    if (!sent) return;
    {
        std::unique_lock<std::mutex> lock(unreg_mutex_);
        unreg_done_.wait_for(lock, std::chrono::milliseconds(settings_.unreg_timeout),
                             [this] { return unreg_answered_; });
    }
    // A late answer finds the account shutting down and reports nothing.
    endpt_->lock();
    quiet_ = true;
    endpt_->unlock();
}

void PjsuaAccount::shutdown() {
    quiet_ = true;
    endpt_->cancel_timer(&retry_timer_);
    endpt_->cancel_timer(&ka_timer_);
    regc_.reset();
}

std::string PjsuaAccount::contact_hostport() const {
    return regc_ ? regc_->rewritten_contact() : std::string();
}

std::vector<std::string> PjsuaAccount::stale_contacts() const {
    return regc_ ? regc_->stale_contacts() : std::vector<std::string>{};
}
