/*
 * Decides for each datagram whether a media socket takes it from the named address or a learnt
 * one, or drops it. open() resets the latch for each remote SDP, and check() closes it.
 */
#include "engine/media/source_latch.h"

namespace media {

bool same_source(const sockaddr_in& a, const sockaddr_in& b) {
    // Compares address and port only, not the family.
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void SourceLatch::open(const sockaddr_in& named) {
    named_ = named;
    peer_ = named;
    open_ = true;
    learnt_ = false;
    run_ = Proof{};
    proof_ = Proof{};
}

bool SourceLatch::continues_run(const sockaddr_in& from, const RtpIdentity& id) const {
    // The next sequence is the last plus one modulo 65536, so 65535 then 0 continues.
    return run_.count > 0 && same_source(from, candidate_) && id.ssrc == run_.ssrc &&
           id.seq == static_cast<std::uint16_t>(run_.last_seq + 1);
}

SourceLatch::Verdict SourceLatch::check(const sockaddr_in& from, const RtpIdentity* playable) {
    if (same_source(from, named_)) {
        // The signalling named this address: it wins over anything learnt,
        // and from then on no one else is learnt.
        const bool taken_back = learnt_;
        peer_ = named_;
        open_ = false;
        learnt_ = false;
        run_ = Proof{};
        return taken_back ? Verdict::TakenBack : Verdict::Take;
    }
    if (learnt_ && same_source(from, peer_)) return Verdict::Take;
    if (!open_ || !playable) return Verdict::Drop;
    if (continues_run(from, *playable)) {
        ++run_.count;
        run_.last_seq = playable->seq;
    } else {
        candidate_ = from;
        // A playable datagram that breaks the run starts a new one and replaces the candidate.
        // With probation 3, seqs 10, 11 and 12 from one address get it learnt on 12.
        run_ = Proof{playable->ssrc, playable->seq, playable->seq, 1};
    }
    if (run_.count < probation_) return Verdict::Drop;
    peer_ = from;
    open_ = false;
    learnt_ = true;
    proof_ = run_;
    run_ = Proof{};
    return Verdict::Learnt;
}

}  // namespace media
