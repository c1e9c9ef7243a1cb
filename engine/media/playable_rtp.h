#pragma once
// Reads a datagram on a call's RTP port the way the call's stream would,
// without taking it: whether it unscrambles with the call's key into RTP
// version 2 of the payload type the stream plays, and if so which source and
// sequence number it carries. Reads the header in place: nothing is copied
// or logged, as it runs on every datagram from whoever sends one.
#include <cstddef>
#include <cstdint>

namespace media {

// The RTP fields a datagram that would play carries.
struct RtpIdentity {
    std::uint32_t ssrc = 0;
    std::uint16_t seq = 0;
    std::uint8_t payload_type = 0;
};

class PlayableRtp {
public:
    // Plays nothing: no datagram passes.
    PlayableRtp() = default;
    PlayableRtp(bool scrambled, std::uint8_t key, unsigned payload_type)
        : plays_(true), scrambled_(scrambled), key_(key), payload_type_(payload_type) {}

    // True when the stream would play the datagram; *out is then its identity.
    bool read(const std::uint8_t* data, std::size_t len, RtpIdentity* out) const;
    bool scrambled() const { return scrambled_; }
    unsigned payload_type() const { return payload_type_; }

private:
    bool plays_ = false;
    bool scrambled_ = false;
    std::uint8_t key_ = 0;
    unsigned payload_type_ = 0;
};

}  // namespace media
