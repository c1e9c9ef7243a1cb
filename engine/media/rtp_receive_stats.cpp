/*
 * Keeps per-source RTP receive counters and turns them into RTCP report blocks. update() runs for
 * each arriving packet. It tracks the highest sequence number with a 16-bit wrap count, counts
 * packets and smooths interarrival jitter, and it starts over when the SSRC changes.
 * make_report_block() reads those counters, the sender report passed to note_sender_report() and
 * the time last given to set_now_ms(), so set_now_ms() belongs before each report.
 */
#include "engine/media/rtp_receive_stats.h"

#include <cstdlib>

namespace media {

namespace {
constexpr std::uint16_t kMaxDropout = 3000;
constexpr std::uint16_t kMaxMisorder = 100;
}  // namespace

bool RtpReceiveStats::update(std::uint16_t seq, std::uint32_t rtp_ts, std::uint32_t arrival_ts, std::uint32_t ssrc) {
    if (!have_source_ || ssrc != ssrc_) {
        have_source_ = true;
        ssrc_ = ssrc;
        max_seq_ = seq;
        base_seq_ = seq;
        cycles_ = 0;
        // 0x10001 lies outside the 16-bit range, so no sequence number can confirm a jump until
        // one has been recorded.
        bad_seq_ = 0x10001;
        received_ = 0;
        expected_prior_ = received_prior_ = 0;
        jitter_q4_ = 0;
        have_transit_ = false;
    } else {
        // Modular distance ahead of the highest seen: max 65530 and seq 4 give 10, an in-order
        // packet across the wrap.
        const std::uint16_t delta = static_cast<std::uint16_t>(seq - max_seq_);
        if (delta < kMaxDropout) {
            // A smaller number that is still ahead means the 16-bit counter wrapped, so one more
            // cycle of 65536 is added.
            if (seq < max_seq_) cycles_ += 0x10000;
            max_seq_ = seq;
        } else if (delta <= 0x10000 - kMaxMisorder) {
            // A big jump: accept only when the next packet confirms it.
            if (seq == bad_seq_) {
                max_seq_ = seq;
                base_seq_ = seq;
                cycles_ = 0;
                received_ = 0;
                expected_prior_ = received_prior_ = 0;
            } else {
                // Records the number that would follow; if the next packet carries it, counting
                // restarts from there.
                bad_seq_ = (seq + 1u) & 0xffffu;
                return false;
            }
        }
        // else: duplicate or reordered packet, counted below
    }
    ++received_;
    const std::int64_t transit = static_cast<std::int64_t>(arrival_ts) - static_cast<std::int64_t>(rtp_ts);
    if (have_transit_) {
        std::int64_t d = transit - last_transit_;
        if (d < 0) d = -d;
        // J += (|D| - J) / 16, kept in Q4.
        jitter_q4_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(jitter_q4_) + d - ((jitter_q4_ + 8) >> 4));
    }
    last_transit_ = transit;
    have_transit_ = true;
    return true;
}

std::uint32_t RtpReceiveStats::expected() const {
    if (!have_source_) return 0;
    // Base 65530 and max 5 after one wrap give 65536+5-65530+1 = 12 expected.
    return cycles_ + max_seq_ - base_seq_ + 1;
}

std::int32_t RtpReceiveStats::lost() const {
    const std::int64_t l = static_cast<std::int64_t>(expected()) - received_;
    if (l > 0x7fffff) return 0x7fffff;
    if (l < -0x800000) return -0x800000;
    return static_cast<std::int32_t>(l);
}

ReportBlock RtpReceiveStats::make_report_block() {
    ReportBlock b;
    b.ssrc = ssrc_;
    const std::uint32_t exp = expected();
    const std::int64_t expected_interval = static_cast<std::int64_t>(exp) - expected_prior_;
    const std::int64_t received_interval = static_cast<std::int64_t>(received_) - received_prior_;
    expected_prior_ = exp;
    received_prior_ = received_;
    const std::int64_t lost_interval = expected_interval - received_interval;
    if (expected_interval > 0 && lost_interval > 0)
        b.fraction_lost = static_cast<std::uint8_t>((lost_interval << 8) / expected_interval);
    b.cumulative_lost = lost();
    b.highest_seq = cycles_ + max_seq_;
    b.jitter = jitter();
    b.last_sr = last_sr_;
    if (last_sr_ != 0) {
        // 1/65536 s units.
        const std::uint64_t ms = now_ms_ - last_sr_arrival_ms_;
        // 500 ms since the report arrived gives 32768.
        b.delay_since_last_sr = static_cast<std::uint32_t>(ms * 65536 / 1000);
    }
    return b;
}

void RtpReceiveStats::note_sender_report(std::uint32_t ntp_middle, std::uint32_t now_ms) {
    last_sr_ = ntp_middle;
    last_sr_arrival_ms_ = now_ms;
}

}  // namespace media
