// A third party on its own loopback socket that sends a call's RTP port
// G.729A RTP of a tone, in the form it is given, and RTCP reports that end
// with a BYE; it counts what the engine sends it back.
#pragma once

#include <cstdint>
#include <ostream>

extern "C" {
#include <bcg729/encoder.h>
}

namespace engine_test {

// How a stranger's RTP differs from what the call's stream plays.
struct StrangerRtpForm {
    const char* what = "the right key";
    bool rightKey = true;
    bool scrambled = true;
    std::uint8_t payloadType = 18;  // G.729A, as negotiated
    bool newSsrcEach = false;
    std::uint16_t seqStep = 1;
};

inline void PrintTo(const StrangerRtpForm& form, std::ostream* os) {
    *os << form.what;
}

class RtpStranger {
public:
    using Form = StrangerRtpForm;
    static constexpr double kToneHz = 600;

    RtpStranger(std::uint8_t callKey, Form form = {});
    ~RtpStranger();
    RtpStranger(const RtpStranger&) = delete;
    RtpStranger& operator=(const RtpStranger&) = delete;

    void sendRtp(unsigned port);
    void sendRtcpBye(unsigned port);
    unsigned rtpSent() const { return rtpSent_; }
    unsigned rtcpSent() const { return rtcpSent_; }
    // Datagrams the engine sent to this socket so far.
    unsigned received();

private:
    void sendTo(unsigned port, const void* data, std::size_t n);

    std::uint8_t key_;
    Form form_;
    bcg729EncoderChannelContextStruct* encoder_;
    int fd_ = -1;
    std::uint32_t ssrc_ = 0x57a4a6e5;
    std::uint16_t seq_ = 100;
    std::uint32_t ts_ = 0;
    std::uint64_t sample_ = 0;
    unsigned rtpSent_ = 0;
    unsigned rtcpSent_ = 0;
    unsigned received_ = 0;
};

}  // namespace engine_test
