#pragma once
// Receive statistics kept per source for RTCP report blocks (RFC 3550 A.1, A.3, A.8).
#include <cstdint>

namespace media {

struct ReportBlock {
    std::uint32_t ssrc = 0;
    std::uint8_t fraction_lost = 0;
    std::int32_t cumulative_lost = 0;  // 24-bit signed on the wire
    std::uint32_t highest_seq = 0;     // cycles << 16 | max seq
    std::uint32_t jitter = 0;          // in time stamp units
    std::uint32_t last_sr = 0;
    std::uint32_t delay_since_last_sr = 0;
};

class RtpReceiveStats {
public:
    // Returns false for a packet from a wild jump in sequence (not counted).
    bool update(std::uint16_t seq, std::uint32_t rtp_ts, std::uint32_t arrival_ts, std::uint32_t ssrc);
    // Fills a report block and starts a new reporting interval.
    ReportBlock make_report_block();
    void note_sender_report(std::uint32_t ntp_middle, std::uint32_t now_ms);
    void set_now_ms(std::uint32_t now_ms) { now_ms_ = now_ms; }

    bool has_source() const { return have_source_; }
    std::uint32_t received() const { return received_; }
    std::uint32_t expected() const;
    std::int32_t lost() const;
    std::uint32_t jitter() const { return jitter_q4_ >> 4; }

private:
    bool have_source_ = false;
    std::uint32_t ssrc_ = 0;
    std::uint16_t max_seq_ = 0;
    std::uint32_t cycles_ = 0;
    std::uint32_t base_seq_ = 0;
    std::uint32_t bad_seq_ = 0x10001;
    std::uint32_t received_ = 0;
    std::uint32_t expected_prior_ = 0;
    std::uint32_t received_prior_ = 0;
    std::uint32_t jitter_q4_ = 0;
    std::int64_t last_transit_ = 0;
    bool have_transit_ = false;
    std::uint32_t last_sr_ = 0;
    std::uint32_t last_sr_arrival_ms_ = 0;
    std::uint32_t now_ms_ = 0;
};

}  // namespace media
