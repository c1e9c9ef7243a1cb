// One host name's lookup by the endpoint's resolver, as a dialog or a
// registration client keeps it while its requests go elsewhere. Copies share
// the lookup; its answer is written on the worker under the endpoint lock,
// where it is also read.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <string>

class SipNameResolver;

class SipHostLookup {
public:
    // Starts looking `host` up unless the lookup kept here is of it already.
    // False when none runs for it: too many lookups are under way, and the
    // caller tries again next time.
    bool start(SipNameResolver& resolver, const std::string& host);
    // Forgets the lookup kept here (an answer still to come is dropped).
    void reset() { answer_.reset(); }

    // Whether a lookup is kept, and of which host ("" when none).
    bool kept() const { return answer_ != nullptr; }
    const std::string& host() const;
    bool answered() const { return answer_ && answer_->answered; }
    // The address found for `host`; false when the lookup kept here is of
    // another host, has no answer yet or found none.
    bool found(const std::string& host, in_addr* addr) const;

private:
    struct Answer {
        std::string host;
        bool answered = false;
        bool found = false;
        in_addr addr{};
    };
    std::shared_ptr<Answer> answer_;
};
