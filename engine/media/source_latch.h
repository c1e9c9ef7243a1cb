#pragma once
// Which source one media socket of a call takes datagrams from. RTP from an
// address other than the peer's is not the peer's (RFC 3550 8.2), so it is
// dropped rather than played. The address the remote SDP names is the peer
// at once. A peer behind NAT sends from another address, so while the latch
// is open another address is learnt after `probation` consecutive datagrams
// from it. Each remote SDP opens the latch; the first datagram taken closes
// it, and from then on every other source is dropped.
#include <netinet/in.h>

namespace media {

// Same address and port.
bool same_source(const sockaddr_in& a, const sockaddr_in& b);

class SourceLatch {
public:
    enum class Verdict {
        Take,    // from the peer
        Learnt,  // from the address the peer is known by from now on; taken
        Drop,    // from anyone else, or from an address still on probation
    };

    explicit SourceLatch(unsigned probation) : probation_(probation) {}

    // A new remote SDP: the peer is where it says, and may yet be learnt.
    void open(const sockaddr_in& named);
    Verdict check(const sockaddr_in& from);
    // The peer's address: the one named, or the one learnt.
    const sockaddr_in& peer() const { return peer_; }

private:
    unsigned probation_;
    sockaddr_in peer_{};
    bool open_ = false;
    sockaddr_in candidate_{};
    unsigned candidate_count_ = 0;
};

}  // namespace media
