#pragma once
// RTP fixed header (RFC 3550): building what we send and checking what we get.
#include <cstddef>
#include <cstdint>

namespace media {

constexpr std::size_t kRtpHeaderSize = 12;
constexpr std::uint8_t kRtpVersionByte = 0x80;  // V=2, no padding, no extension, no CSRC

struct RtpHeader {
    bool marker = false;
    std::uint8_t payload_type = 0;
    std::uint16_t seq = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
};

struct RtpPacketView {
    RtpHeader header;
    const std::uint8_t* payload = nullptr;
    std::size_t payload_len = 0;
};

// Writes the 12-byte header into out (room must be >= kRtpHeaderSize).
void rtp_write_header(const RtpHeader& h, std::uint8_t* out);

// Validates version, CSRC list, extension and padding against len; never
// reads past pkt + len. Returns false for anything that is not sane RTP.
bool rtp_parse_packet(const std::uint8_t* pkt, std::size_t len, RtpPacketView* out);

// Sending side state: sequence and time stamp advance per packet.
class RtpSender {
public:
    RtpSender(std::uint32_t ssrc, std::uint16_t first_seq, std::uint32_t first_ts)
        : ssrc_(ssrc), seq_(first_seq), ts_(first_ts) {}
    // Header for the next packet; ts_step is added after the packet.
    RtpHeader next(std::uint8_t pt, bool marker, std::uint32_t ts_step);
    std::uint32_t ssrc() const { return ssrc_; }
    std::uint32_t packets() const { return packets_; }
    std::uint32_t octets() const { return octets_; }
    std::uint32_t last_timestamp() const { return last_ts_; }
    void count_sent(std::size_t payload_len) {
        ++packets_;
        octets_ += static_cast<std::uint32_t>(payload_len);
    }

private:
    std::uint32_t ssrc_;
    std::uint16_t seq_;
    std::uint32_t ts_;
    std::uint32_t last_ts_ = 0;
    std::uint32_t packets_ = 0;
    std::uint32_t octets_ = 0;
};

}  // namespace media
