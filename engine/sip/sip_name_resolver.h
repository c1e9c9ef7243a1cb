// Looks host names up away from the SIP worker: a lookup may wait seconds
// on a slow name server, and the worker answers everyone. Each lookup runs
// on a thread of its own (a few at most); its answer comes back through
// the endpoint's posted jobs, so it is handled on the worker under the lock.
#pragma once

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class SipEndpoint;

// Finds the IPv4 address of a host name; false when there is none. May block.
using SipNameLookup = std::function<bool(const std::string& host, in_addr* addr)>;

// The system's resolver (getaddrinfo).
bool sip_lookup_name(const std::string& host, in_addr* addr);

class SipNameResolver {
public:
    // Runs on the worker under the endpoint lock.
    using Answer = std::function<void(bool found, in_addr addr)>;

    explicit SipNameResolver(SipEndpoint* endpt);
    ~SipNameResolver();
    SipNameResolver(const SipNameResolver&) = delete;
    SipNameResolver& operator=(const SipNameResolver&) = delete;

    // The lookup later calls use; empty: the system's resolver.
    void set_lookup(SipNameLookup lookup);
    // Looks `host` up at once with the lookup set here, waiting for the
    // answer: for the application's threads, before they take the lock.
    bool lookup_now(const std::string& host, in_addr* addr);
    // Starts looking `host` up; false (and no answer ever) when too many
    // lookups are under way already.
    bool start(const std::string& host, Answer answer);
    // No answer is delivered after this; lookups under way are left to end
    // on their own, since a name server may keep them for long.
    void detach();

    static constexpr int kMaxRunning = 4;

private:
    struct Shared {
        std::mutex mutex;
        SipEndpoint* endpt = nullptr;  // null once detached
        int running = 0;
        SipNameLookup lookup;
    };
    std::shared_ptr<Shared> shared_;
};
