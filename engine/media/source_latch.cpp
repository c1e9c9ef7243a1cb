#include "engine/media/source_latch.h"

namespace media {

bool same_source(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void SourceLatch::open(const sockaddr_in& named) {
    peer_ = named;
    open_ = true;
    candidate_count_ = 0;
}

SourceLatch::Verdict SourceLatch::check(const sockaddr_in& from) {
    if (same_source(from, peer_)) {
        open_ = false;
        candidate_count_ = 0;
        return Verdict::Take;
    }
    if (!open_) return Verdict::Drop;
    // Only an unbroken run from one address counts: a stranger that
    // interleaves with it starts the count again.
    if (candidate_count_ > 0 && same_source(from, candidate_)) {
        ++candidate_count_;
    } else {
        candidate_ = from;
        candidate_count_ = 1;
    }
    if (candidate_count_ < probation_) return Verdict::Drop;
    peer_ = from;
    open_ = false;
    candidate_count_ = 0;
    return Verdict::Learnt;
}

}  // namespace media
