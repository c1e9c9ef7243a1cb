/*
 * Wraps a speexdsp jitter buffer so that frame bytes live in a fixed set of slots carved from one
 * block at construction. put copies a frame into a free slot and hands speex a pointer to it.
 * speex later returns that pointer through get, or frees it through the destroy callback, and
 * either way the slot goes back on the free list. A 64-frame bitmap keyed on time stamp catches
 * duplicates, and frames speex would discard unseen are refused before speex gets them. reset
 * empties speex and rebuilds the free list from scratch.
 */
#include "engine/media/jitter_buffer.h"

#include <speex/speex_jitter.h>

#include <cstring>

namespace media {

namespace {
// put refuses this many late frames in a row; the next late one resets the buffer and is stored.
constexpr int kLateRunBeforeResync = 20;

// Wrap-aware ordering: a is earlier when the 32-bit difference, read as signed, is negative; e.g.
// a=0xFFFFFFF0, b=0x10 gives -0x20, so a is earlier.
bool ts_less(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}
}  // namespace

JitterBuffer::JitterBuffer(std::uint32_t samples_per_frame, std::size_t max_frame_bytes, std::size_t slot_count)
    : span_(samples_per_frame ? samples_per_frame : 1), frame_bytes_(max_frame_bytes) {
    // Each slot is a header followed by frame bytes, rounded up to a multiple of 16; e.g. a
    // 16-byte header plus 100 bytes is 116, which becomes 128.
    slot_stride_ = (sizeof(SlotHeader) + max_frame_bytes + 15) & ~std::size_t(15);
    slot_memory_.resize(slot_stride_ * slot_count);
    free_slots_.reserve(slot_count);
    // Filled in reverse so take_slot's pop_back hands out slot 0 first; each header records owner
    // and index so release_slot can work back from the data pointer alone.
    for (std::size_t i = slot_count; i-- > 0;) {
        auto* h = reinterpret_cast<SlotHeader*>(slot_memory_.data() + i * slot_stride_);
        h->owner = this;
        h->index = static_cast<std::uint32_t>(i);
        free_slots_.push_back(static_cast<std::uint32_t>(i));
    }
    jb_ = jitter_buffer_init(static_cast<int>(span_));
    // speex calls this for frames it discards itself, so those slots are freed as well.
    void (*destroy)(void*) = &JitterBuffer::release_slot;
    jitter_buffer_ctl(jb_, JITTER_BUFFER_SET_DESTROY_CALLBACK, reinterpret_cast<void*>(destroy));
}

JitterBuffer::~JitterBuffer() {
    if (jb_) jitter_buffer_destroy(jb_);
}

void JitterBuffer::release_slot(void* data) {
    // Steps back from the data pointer that take_slot handed out to the slot header, which names
    // the owning buffer and the slot index.
    auto* h = reinterpret_cast<SlotHeader*>(static_cast<std::uint8_t*>(data) - sizeof(SlotHeader));
    h->owner->free_slots_.push_back(h->index);
    --h->owner->stored_;
}

std::uint8_t* JitterBuffer::take_slot() {
    // On success the frame counts as stored until release_slot runs for it.
    if (free_slots_.empty()) return nullptr;
    const std::uint32_t i = free_slots_.back();
    free_slots_.pop_back();
    ++stored_;
    return slot_memory_.data() + i * slot_stride_ + sizeof(SlotHeader);
}

// Example with span 160 and highest 3200: ts 2880 is two spans back and tests bit 2; ts 3360 is
// one ahead, so the mask shifts by one and highest becomes 3360.
bool JitterBuffer::seen_before(std::uint32_t ts) {
    if (!have_seq_) {
        have_seq_ = true;
        highest_ts_ = ts;
        seen_mask_ = 1;
        return false;
    }
    const std::int64_t diff = static_cast<std::int32_t>(ts - highest_ts_);
    if (diff % static_cast<std::int64_t>(span_) != 0)
        return false;  // off the frame grid: cannot be a copy of a frame we know
    const std::int64_t ahead = diff / static_cast<std::int64_t>(span_);
    if (ahead > 0) {
        // A shift by 64 or more would be undefined, so a jump that far clears the mask outright.
        seen_mask_ = ahead >= 64 ? 0 : seen_mask_ << ahead;
        seen_mask_ |= 1;
        highest_ts_ = ts;
        return false;
    }
    const std::int64_t back = -ahead;
    if (back >= 64) return false;  // too old to know; the late check decides
    const std::uint64_t bit = std::uint64_t(1) << back;
    if (seen_mask_ & bit) return true;
    seen_mask_ |= bit;
    return false;
}

bool JitterBuffer::is_late(std::uint32_t ts) const {
    // Until a frame has been played, speex's pointer means nothing, so no frame counts as late.
    if (!playing_) return false;
    const auto pointer = static_cast<std::uint32_t>(jitter_buffer_get_pointer_timestamp(jb_));
    spx_int32_t step = 0;
    jitter_buffer_ctl(jb_, JITTER_BUFFER_GET_DELAY_STEP, &step);
    // speex drops, without handing the frame back, exactly what ends more than one
    // delay step before its play pointer (in 32-bit wrapping time). Any other
    // verdict here would lose the frame's slot for good.
    return ts_less(ts + span_ + static_cast<std::uint32_t>(step), pointer);
}

JitterBuffer::PutResult JitterBuffer::put(std::uint16_t seq, std::uint32_t ts, const std::uint8_t* frame,
                                          std::size_t len) {
    // TooBig also covers a non-empty frame with a null data pointer.
    if (len > frame_bytes_ || (len > 0 && !frame)) return PutResult::TooBig;
    if (seen_before(ts)) return PutResult::Duplicate;
    if (is_late(ts)) {
        if (++late_run_ <= kLateRunBeforeResync) return PutResult::Late;
        // The late frame is then stored as the first of a fresh run.
        reset();  // the sender jumped back for good: follow it
    }
    late_run_ = 0;
    std::uint8_t* slot = take_slot();
    if (!slot) {
        // The lost count that reset returns is not used here.
        reset();  // every slot is in use: start over from this frame
        slot = take_slot();
        if (!slot) return PutResult::NoRoom;
    }
    // A zero-length frame still gets a slot, so it is released like any other.
    if (len) std::memcpy(slot, frame, len);
    JitterBufferPacket p{};
    p.data = reinterpret_cast<char*>(slot);
    p.len = static_cast<spx_uint32_t>(len);
    p.timestamp = ts;
    p.span = span_;
    p.sequence = seq;
    jitter_buffer_put(jb_, &p);
    return PutResult::Stored;
}

JitterBuffer::FrameKind JitterBuffer::get(std::uint8_t* out, std::size_t room, std::size_t* len, std::uint32_t* ts) {
    JitterBufferPacket p{};
    spx_int32_t offset = 0;
    // Read before jitter_buffer_get, so playing_ turns on only if frames were stored when this
    // tick began.
    const bool had_frames = stored_ > 0;
    const int r = jitter_buffer_get(jb_, &p, static_cast<spx_int32_t>(span_), &offset);
    // Advances speex's playout clock once per call, whether or not a frame came out.
    jitter_buffer_tick(jb_);
    if (had_frames) playing_ = true;
    if (r != JITTER_BUFFER_OK || !p.data) {
        *len = 0;
        return FrameKind::Missing;
    }
    // A frame longer than room is cut to room bytes.
    const std::size_t n = p.len <= room ? p.len : room;
    if (n) std::memcpy(out, p.data, n);
    *len = n;
    if (ts) *ts = p.timestamp;
    // speex has handed this frame back, so the slot is freed here rather than by the callback.
    release_slot(p.data);
    return FrameKind::Normal;
}

std::size_t JitterBuffer::reset() {
    jitter_buffer_reset(jb_);
    // speex holds nothing now, so every slot is free, whatever the books said.
    const std::size_t slot_count = slot_memory_.size() / slot_stride_;
    // Any slot not back on the free list after the speex reset is counted as lost.
    const std::size_t lost = slot_count - free_slots_.size();
    free_slots_.clear();
    for (std::size_t i = slot_count; i-- > 0;) free_slots_.push_back(static_cast<std::uint32_t>(i));
    stored_ = 0;
    playing_ = false;
    late_run_ = 0;
    have_seq_ = false;
    return lost;
}

}  // namespace media
