#include "engine/sip/sip_name_resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

#include "engine/sip/sip_endpoint.h"

bool sip_lookup_name(const std::string& host, in_addr* addr) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
    *addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

SipNameResolver::SipNameResolver(SipEndpoint* endpt) : shared_(std::make_shared<Shared>()) {
    shared_->endpt = endpt;
}

SipNameResolver::~SipNameResolver() {
    detach();
}

void SipNameResolver::set_lookup(SipNameLookup lookup) {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->lookup = std::move(lookup);
}

bool SipNameResolver::lookup_now(const std::string& host, in_addr* addr) {
    SipNameLookup lookup;
    {
        std::lock_guard<std::mutex> guard(shared_->mutex);
        lookup = shared_->lookup;
    }
    return lookup ? lookup(host, addr) : sip_lookup_name(host, addr);
}

bool SipNameResolver::start(const std::string& host, Answer answer) {
    std::shared_ptr<Shared> shared = shared_;
    SipNameLookup lookup;
    {
        std::lock_guard<std::mutex> guard(shared->mutex);
        if (shared->endpt == nullptr || shared->running >= kMaxRunning) return false;
        ++shared->running;
        lookup = shared->lookup ? shared->lookup : SipNameLookup(&sip_lookup_name);
    }
    try {
        std::thread([shared, lookup = std::move(lookup), host, answer = std::move(answer)]() mutable {
            in_addr addr{};
            const bool found = lookup(host, &addr);
            std::lock_guard<std::mutex> guard(shared->mutex);
            --shared->running;
            // Posting under our mutex: once detach has returned, nothing
            // reaches the endpoint any more.
            if (shared->endpt != nullptr)
                shared->endpt->post([answer = std::move(answer), found, addr] { answer(found, addr); });
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(shared->mutex);
        --shared->running;
        return false;
    }
    return true;
}

void SipNameResolver::detach() {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->endpt = nullptr;
}
