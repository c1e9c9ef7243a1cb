#pragma once
// Adaptive jitter buffer over speexdsp. Holds one codec frame per entry in
// slots allocated once, so nothing is allocated per packet.
#include <cstddef>
#include <cstdint>
#include <vector>

struct JitterBuffer_;

namespace media {

class JitterBuffer {
public:
    enum class PutResult { Stored, Duplicate, Late, TooBig, NoRoom };
    enum class FrameKind { Normal, Missing };

    // samples_per_frame is the time stamp span of one frame.
    JitterBuffer(std::uint32_t samples_per_frame, std::size_t max_frame_bytes, std::size_t slot_count = 64);
    ~JitterBuffer();
    JitterBuffer(const JitterBuffer&) = delete;
    JitterBuffer& operator=(const JitterBuffer&) = delete;

    // Frames are told apart by time stamp (a packet may carry several).
    PutResult put(std::uint16_t seq, std::uint32_t ts, const std::uint8_t* frame, std::size_t len);
    // One frame per playout tick. Normal copies the frame into out (room bytes).
    FrameKind get(std::uint8_t* out, std::size_t room, std::size_t* len, std::uint32_t* ts = nullptr);
    // Drops every frame. Returns how many slots speex had dropped without
    // handing them back (none, unless the late test and speex disagree).
    std::size_t reset();

    std::size_t stored() const { return stored_; }
    std::uint32_t samples_per_frame() const { return span_; }

private:
    struct SlotHeader {
        JitterBuffer* owner;
        std::uint32_t index;
        std::uint32_t pad;
    };
    static void release_slot(void* data);
    std::uint8_t* take_slot();
    bool seen_before(std::uint32_t ts);
    bool is_late(std::uint32_t ts) const;

    JitterBuffer_* jb_ = nullptr;
    std::uint32_t span_;
    std::size_t frame_bytes_;
    std::size_t slot_stride_;
    std::vector<std::uint8_t> slot_memory_;
    std::vector<std::uint32_t> free_slots_;
    std::size_t stored_ = 0;
    bool playing_ = false;  // speex left its reset state (a frame was played)
    int late_run_ = 0;
    bool have_seq_ = false;
    std::uint32_t highest_ts_ = 0;
    std::uint64_t seen_mask_ = 0;  // bit i: the frame i spans before highest_ts_ arrived
};

}  // namespace media
