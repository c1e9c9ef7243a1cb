#include "engine/sip/sip_host_lookup.h"

#include "engine/sip/sip_name_resolver.h"

bool SipHostLookup::start(SipNameResolver& resolver, const std::string& host) {
    if (answer_ && answer_->host == host) return true;  // under way or answered already
    auto answer = std::make_shared<Answer>();
    answer->host = host;
    if (!resolver.start(host, [answer](bool found, in_addr addr) {
            answer->answered = true;
            answer->found = found;
            answer->addr = addr;
        }))
        return false;
    answer_ = std::move(answer);
    return true;
}

const std::string& SipHostLookup::host() const {
    static const std::string none;
    return answer_ ? answer_->host : none;
}

bool SipHostLookup::found(const std::string& host, in_addr* addr) const {
    if (!answer_ || answer_->host != host || !answer_->found) return false;
    *addr = answer_->addr;
    return true;
}
