#pragma once
// Which source one media socket of a call takes datagrams from. RTP from an
// address other than the peer's is not the peer's (RFC 3550 8.2), so it is
// dropped rather than played. The address the remote SDP names is the peer,
// always: a datagram from it is taken, and takes the call back from any
// source learnt before it. A peer behind NAT sends from another address, so
// while the latch is open another address is learnt once it has sent
// `probation` datagrams the call's stream would play, in one run: one SSRC,
// each sequence number one above the last. Anything else from anyone neither
// counts nor breaks a run, so a stranger without the call's key can neither
// be learnt nor keep the peer from being learnt. Each remote SDP opens the
// latch; the first datagram taken from the named address, or a source
// learnt, closes it. Once the named address has taken the call back, nothing
// else is learnt until the next SDP.
#include <netinet/in.h>

#include "engine/media/playable_rtp.h"

namespace media {

// Same address and port.
bool same_source(const sockaddr_in& a, const sockaddr_in& b);

class SourceLatch {
public:
    enum class Verdict {
        Take,       // from the peer
        Learnt,     // from the address the peer is known by from now on; taken
        TakenBack,  // from the named address after another was learnt; taken
        Drop,       // from anyone else, or from an address still on probation
    };

    // The run that got a source learnt.
    struct Proof {
        std::uint32_t ssrc = 0;
        std::uint16_t first_seq = 0;
        std::uint16_t last_seq = 0;
        unsigned count = 0;
    };

    explicit SourceLatch(unsigned probation) : probation_(probation) {}

    // A new remote SDP: the peer is where it says, and may yet be learnt.
    void open(const sockaddr_in& named);
    // `playable`: what the datagram carries when the call's stream would
    // play it, null when it would not.
    Verdict check(const sockaddr_in& from, const RtpIdentity* playable);
    // The peer's address: the one named, or the one learnt.
    const sockaddr_in& peer() const { return peer_; }
    const sockaddr_in& named() const { return named_; }
    // What proved the source last learnt.
    const Proof& proof() const { return proof_; }

private:
    // Whether a playable datagram from `from` carries the run on.
    bool continues_run(const sockaddr_in& from, const RtpIdentity& id) const;

    unsigned probation_;
    sockaddr_in named_{};
    sockaddr_in peer_{};
    bool open_ = false;
    bool learnt_ = false;
    sockaddr_in candidate_{};
    Proof run_;
    Proof proof_;
};

}  // namespace media
