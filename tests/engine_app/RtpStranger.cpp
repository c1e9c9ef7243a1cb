#include "RtpStranger.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

#include "engine/media/rtcp_packet.h"
#include "engine/scramble/rtp_scramble.h"

namespace engine_test {

RtpStranger::RtpStranger(std::uint8_t callKey, Form form)
    // Another key that still keeps the payload type's bits apart.
    : key_(form.rightKey ? callKey : static_cast<std::uint8_t>(callKey ^ 0x5a)),
      form_(form),
      encoder_(initBcg729EncoderChannel(0)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &me.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me);
}

RtpStranger::~RtpStranger() {
    closeBcg729EncoderChannel(encoder_);
    ::close(fd_);
}

void RtpStranger::sendRtp(unsigned port) {
    std::uint8_t rtp[12 + 20] = {0x80, form_.payloadType};
    rtp[2] = static_cast<std::uint8_t>(seq_ >> 8);
    rtp[3] = static_cast<std::uint8_t>(seq_);
    for (int i = 0; i < 4; ++i) {
        rtp[4 + i] = static_cast<std::uint8_t>(ts_ >> (24 - 8 * i));
        rtp[8 + i] = static_cast<std::uint8_t>(ssrc_ >> (24 - 8 * i));
    }
    for (int f = 0; f < 2; ++f) {
        std::int16_t pcm[80];
        for (auto& s : pcm)
            s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * kToneHz * double(sample_++) / 8000));
        std::uint8_t len = 0;
        bcg729Encoder(encoder_, pcm, rtp + 12 + 10 * f, &len);
    }
    seq_ = static_cast<std::uint16_t>(seq_ + form_.seqStep);
    ts_ += 160;
    if (form_.newSsrcEach) ++ssrc_;
    if (form_.scrambled) {
        std::uint8_t wire[sizeof rtp + 1];
        std::size_t n = 0;
        rtp_scramble(key_, rtp, sizeof rtp, wire, sizeof wire, &n);
        sendTo(port, wire, n);
    } else {
        sendTo(port, rtp, sizeof rtp);
    }
    ++rtpSent_;
}

void RtpStranger::sendRtcpBye(unsigned port) {
    std::uint8_t buf[media::kRtcpMaxPacket];
    const std::size_t n = media::rtcp_build_compound(buf, sizeof buf, ssrc_, nullptr, nullptr, "stranger", true);
    sendTo(port, buf, n);
    ++rtcpSent_;
}

unsigned RtpStranger::received() {
    std::uint8_t buf[1500];
    while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) >= 0) ++received_;
    return received_;
}

void RtpStranger::sendTo(unsigned port, const void* data, std::size_t n) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(fd_, data, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

}  // namespace engine_test
