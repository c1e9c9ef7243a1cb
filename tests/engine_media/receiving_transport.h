#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/media/udp_media_transport.h"
#include "raw_socket.h"
#include "rtp_datagram.h"

namespace media {

// A transport attached to a peer, with what its receivers got. The stream
// behind it plays G.729A (payload type 18) scrambled under the key 'a'.
struct Receiving {
    std::unique_ptr<UdpMediaTransport> tp;
    std::vector<std::string> rtp, rtcp;
    Receiving() { EXPECT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &tp), PJ_SUCCESS); }
    void attach(std::uint16_t remote_rtp, std::uint16_t remote_rtcp) {
        ASSERT_EQ(
            tp->attach(
                "127.0.0.1", remote_rtp, remote_rtcp,
                [this](const std::uint8_t* d, std::size_t n) { rtp.emplace_back(reinterpret_cast<const char*>(d), n); },
                [this](const std::uint8_t* d, std::size_t n) {
                    rtcp.emplace_back(reinterpret_cast<const char*>(d), n);
                },
                PlayableRtp(true, 'a', 18)),
            PJ_SUCCESS);
    }
    // One datagram from `from` to our RTP (or RTCP) port, handled.
    void arrive(const RawSocket& from, const std::string& text, bool rtcp_port = false) {
        from.send_to(rtcp_port ? tp->rtcp_port() : tp->rtp_port(), text);
        ASSERT_EQ(tp->poll_once(2000), 1) << text;
    }
    void arrive(const RawSocket& from, const RtpDatagram& rtp) {
        from.send_to(tp->rtp_port(), rtp.bytes());
        ASSERT_EQ(tp->poll_once(2000), 1) << rtp.seq;
    }
    // A run of RTP the stream would play, from `from`: count packets of one
    // source from sequence number `first` on.
    void run(const RawSocket& from, std::uint32_t ssrc, std::uint16_t first, int count) {
        for (int i = 0; i < count; ++i) arrive(from, RtpDatagram{ssrc, static_cast<std::uint16_t>(first + i)});
    }
};

}  // namespace media
