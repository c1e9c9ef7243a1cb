#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "EndpointFixture.h"
#include "localservice/sip/KsCodec.h"

namespace {

const char* kPhone = "13800138000";
const char* kPassword = "pa55word";

class UdpTransportTest : public EndpointFixture {
protected:
    void scrambleOn() { udp_set_scramble(udp.get(), 1, kPhone, kPassword); }
    std::vector<std::uint8_t> framed(const std::string& text) { return sipservice::ksEncode(kPhone, kPassword, text); }
    std::string unframe(const std::vector<std::uint8_t>& bytes) {
        auto frame = sipservice::ksSplit(bytes.data(), bytes.size());
        if (!frame) return {};
        auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
        return std::string(plain.begin(), plain.end());
    }
};

TEST_F(UdpTransportTest, FramesEveryDatagramOnceScramblingIsOn) {
    scrambleOn();
    const std::string message(500, 'x');
    const sockaddr_in to = peer.address();
    ASSERT_EQ(udp_send_msg(udp.get(), message.data(), message.size(), &to, sizeof(to)), PJ_SUCCESS);
    auto first = peer.receiveNow();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 521u);
    const std::uint8_t head[] = {0x4B, 0x53, 0x00, 0x00, 0x00, 0x01, 0x02, 0x01, 0x00, 0x0B};
    EXPECT_EQ(std::memcmp(first->data(), head, sizeof(head)), 0);
    EXPECT_EQ(std::string(first->begin() + 10, first->begin() + 21), kPhone);
    EXPECT_EQ(unframe(*first), message);

    // Each datagram starts the keystream afresh.
    ASSERT_EQ(udp_send_msg(udp.get(), message.data(), message.size(), &to, sizeof(to)), PJ_SUCCESS);
    auto second = peer.receiveNow();
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
}

TEST_F(UdpTransportTest, RefusedLengthsLeaveTheTransportPlain) {
    const std::string phone51(51, '1');
    const std::string password49(49, 'p');
    udp_set_scramble(udp.get(), 1, phone51.c_str(), kPassword);
    udp_set_scramble(udp.get(), 1, kPhone, password49.c_str());
    const std::string message = "plain text datagram of some length";
    const sockaddr_in to = peer.address();
    udp_send_msg(udp.get(), message.data(), message.size(), &to, sizeof(to));
    auto got = peer.receiveNow();
    ASSERT_TRUE(got);
    EXPECT_EQ(asText(*got), message);
}

// What arrives while scrambling is on: frames are unwrapped, plain SIP still
// gets through, runts are ignored without a word, lying frames are logged and
// passed on unchanged (and then dropped by the parser).
TEST_F(UdpTransportTest, ReceivedDatagramsAreSortedOut) {
    scrambleOn();
    LogCapture log(2);
    auto answered = [&](const std::vector<std::uint8_t>& bytes) {
        peer.sendTo(bytes.data(), bytes.size(), engineAddr());
        pump();
        return peer.receiveNow();
    };

    // A framed request is answered framed.
    auto reply = answered(framed(peerRequest(peer, "SUBSCRIBE", "z9hG4bKf1")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(unframe(*reply).rfind("SIP/2.0 405", 0), 0u);

    // Plain SIP is logged as a check error with its first two bytes, then parsed.
    log.clear();
    const std::string plain = peerRequest(peer, "SUBSCRIBE", "z9hG4bKp1");
    reply = answered(std::vector<std::uint8_t>(plain.begin(), plain.end()));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(log.contains("check verify error: 53 : 55"));

    // 32 bytes: ignored before any check; 33 bytes: checked and dropped.
    log.clear();
    EXPECT_FALSE(answered(std::vector<std::uint8_t>(32, 'K')));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(answered(std::vector<std::uint8_t>(33, 'Z')));
    EXPECT_TRUE(log.contains("check verify error"));

    struct Lie {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* logged;
    };
    std::vector<std::uint8_t> phone50 = framed(peerRequest(peer, "SUBSCRIBE", "z9hG4bKx"));
    phone50[9] = 50;
    std::vector<std::uint8_t> shortFrame(40, 0);
    shortFrame[0] = 'K';
    shortFrame[1] = 'S';
    shortFrame[9] = 45;  // names more phone bytes than there are
    std::vector<std::uint8_t> lengthLies = framed(peerRequest(peer, "SUBSCRIBE", "z9hG4bKy"));
    lengthLies[6] = 0xff;
    lengthLies[7] = 0xff;
    const Lie lies[] = {
        {"phone length 50", phone50, "error phonenum length is 32"},
        {"frame shorter than its phone", shortFrame, "data is error "},
        {"length field larger than the datagram", lengthLies, nullptr},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.name);
        log.clear();
        peer.sendTo(lie.bytes.data(), lie.bytes.size(), engineAddr());
        pump();
        if (lie.logged) {
            EXPECT_TRUE(log.contains(lie.logged));
        }
        while (peer.receiveNow()) {
        }
    }
    // A datagram far beyond any SIP message: dropped.
    EXPECT_FALSE(answered(std::vector<std::uint8_t>(60000, 'A')));

    // And the engine keeps working.
    reply = answered(framed(peerRequest(peer, "SUBSCRIBE", "z9hG4bKlast")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(unframe(*reply).rfind("SIP/2.0 405", 0), 0u);
}

// A frame of exactly L + 10 bytes gives an empty packet: nothing happens.
// Datagrams are read and answered a batch at a time: every request of a
// burst gets its own answer, framed, sent to where it came from; a datagram
// too long for any message in a frame is dropped without stopping the rest.
TEST_F(UdpTransportTest, ABurstIsAnsweredWholeAndAnOversizedDatagramIsDropped) {
    scrambleOn();
    LogCapture log(2);
    constexpr int kBurst = 40;  // more than one batch of reads and of sends
    for (int i = 0; i < kBurst; ++i) {
        if (i == 7) {
            const auto big =
                framed(peerRequest(peer, "OPTIONS", "z9hG4bKbig", "X-Pad: " + std::string(6000, 'p') + "\r\n"));
            peer.sendTo(big.data(), big.size(), engineAddr());
        }
        const auto bytes = framed(peerRequest(peer, "FROBNICATE", "z9hG4bKbatch" + std::to_string(i)));
        peer.sendTo(bytes.data(), bytes.size(), engineAddr());
    }
    pump(kBurst);
    std::vector<std::string> answered;
    while (auto bytes = peer.receive(2000)) {
        const std::string text = unframe(*bytes);
        ASSERT_EQ(text.rfind("SIP/2.0 ", 0), 0u) << "an answer that is not one framed message";
        answered.push_back(text);
        if (static_cast<int>(answered.size()) == kBurst) break;
    }
    ASSERT_EQ(static_cast<int>(answered.size()), kBurst) << "answers to the burst";
    for (int i = 0; i < kBurst; ++i) {
        const std::string branch = "z9hG4bKbatch" + std::to_string(i);
        const int found = static_cast<int>(std::count_if(answered.begin(), answered.end(), [&](const std::string& a) {
            return a.find(branch + "\r\n") != std::string::npos || a.find(branch + ";") != std::string::npos;
        }));
        EXPECT_EQ(found, 1) << branch;
    }
    EXPECT_TRUE(log.contains("message too long for a datagram"));
    EXPECT_FALSE(peer.receiveNow()) << "no answer to the oversized datagram";
}

// What the worker holds for one call into the kernel, and the kernel then
// refuses, is counted and logged; the rest of the batch still leaves.
TEST_F(UdpTransportTest, AHeldDatagramTheKernelRefusesIsCountedAndLogged) {
    LogCapture log(2);
    const sockaddr_in nowhere = loopback(0);  // a UDP send to port 0 is refused
    pjsip_module relay;
    relay.name = "test-relay";
    int taken = 0;
    relay.on_rx_request = [&](pjsip_rx_data*) {
        const std::string note = "note " + std::to_string(taken++);
        udp->send(note.data(), note.size(), nowhere);
        udp->send(note.data(), note.size(), peer.address());
        return true;
    };
    endpt->register_module(&relay);
    constexpr int kBurst = 12;  // both sends of each: more than one batch of sends
    for (int i = 0; i < kBurst; ++i) {
        peer.sendTo(peerRequest(peer, "FROBNICATE", "z9hG4bKheld" + std::to_string(i)), engineAddr());
    }
    pump(kBurst);
    int arrived = 0;
    while (arrived < kBurst && peer.receive(2000)) ++arrived;
    endpt->unregister_module(&relay);
    EXPECT_EQ(taken, kBurst);
    EXPECT_EQ(arrived, kBurst) << "notes to the peer, each waited for at most 2 s";
    EXPECT_EQ(udp->held_dropped(), static_cast<std::uint64_t>(kBurst));
    EXPECT_TRUE(log.contains("Dropping a held datagram of 6 bytes to 127.0.0.1:0: Invalid argument"));
}

TEST_F(UdpTransportTest, HeaderOnlyFrameIsHarmless) {
    scrambleOn();
    const std::string longPhone(30, '7');
    auto bytes = sipservice::ksEncode(longPhone, kPassword, "");
    ASSERT_EQ(bytes.size(), 40u);
    peer.sendTo(bytes.data(), bytes.size(), engineAddr());
    pump();
    EXPECT_FALSE(peer.receiveNow());
}

}  // namespace

namespace {

// The worker answers a stream of framed requests while this thread sends
// framed messages of its own on the same transport: every datagram that
// comes out must still decipher to a whole message.
TEST(UdpTransportThreads, SendingAndReceivingNeverMixTheirFrames) {
    SipEndpoint endpt;
    std::shared_ptr<SipUdpTransport> udp;
    ASSERT_EQ(SipUdpTransport::create(&endpt, "127.0.0.1", 0, &udp), PJ_SUCCESS);
    auto handler = sip_default_handler_create(&endpt);
    endpt.register_module(handler.get());
    udp_set_scramble(udp.get(), 1, kPhone, kPassword);
    endpt.start_worker();

    UdpPeer peer;
    const sockaddr_in engine = loopback(udp->local_port());
    const std::string own(700, 'm');
    constexpr int kEach = 40;  // well within the socket buffers: nothing may be lost
    std::vector<std::vector<std::uint8_t>> received;
    std::thread collector([&] {
        while (received.size() < 2 * kEach) {
            auto got = peer.receive(3000);
            if (!got) return;
            received.push_back(std::move(*got));
        }
    });
    std::thread sender([&] {
        const sockaddr_in to = peer.address();
        for (int i = 0; i < kEach; ++i) udp_send_msg(udp.get(), own.data(), own.size(), &to, sizeof(to));
    });
    for (int i = 0; i < kEach; ++i) {
        const auto bytes =
            sipservice::ksEncode(kPhone, kPassword, peerRequest(peer, "SUBSCRIBE", "z9hG4bKmix" + std::to_string(i)));
        peer.sendTo(bytes.data(), bytes.size(), engine);
    }
    sender.join();
    collector.join();

    int answers = 0;
    int mine = 0;
    for (const auto& got : received) {
        auto frame = sipservice::ksSplit(got.data(), got.size());
        ASSERT_TRUE(frame);
        const auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
        const std::string text(plain.begin(), plain.end());
        if (text == own)
            ++mine;
        else if (text.rfind("SIP/2.0 405", 0) == 0 && text.find("Content-Length: 0") != std::string::npos)
            ++answers;
        else
            ADD_FAILURE() << "mangled datagram: " << text.substr(0, 80);
    }
    EXPECT_EQ(mine, kEach);
    EXPECT_EQ(answers, kEach);
    endpt.stop_worker();
    endpt.unregister_module(handler.get());
}

}  // namespace

namespace {

long systemReceiveBufferCap() {
    std::FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r");
    long cap = 0;
    if (f) {
        if (std::fscanf(f, "%ld", &cap) != 1) cap = 0;
        std::fclose(f);
    }
    return cap;
}

// A burst that arrives while the worker is busy elsewhere waits in the
// socket's receive buffer; with the default buffer only the first 166 of
// these would be there when the worker comes back.
TEST_F(UdpTransportTest, BurstWhileTheWorkerIsBusyIsKeptWhole) {
    const long cap = systemReceiveBufferCap();
    if (cap < SIP_UDP_RCVBUF_SIZE)
        GTEST_SKIP() << "this system caps socket receive buffers at " << cap << " bytes (net.core.rmem_max)";
    scrambleOn();
    long taken = 0;
    pjsip_module sink;
    sink.name = "burst-sink";
    sink.priority = PJSIP_MOD_PRIORITY_UA_PROXY_LAYER;
    sink.on_rx_request = [&](pjsip_rx_data*) {
        ++taken;
        return true;
    };
    endpt->register_module(&sink);
    constexpr int kBurst = 1000;
    for (int i = 0; i < kBurst; ++i) {
        const auto bytes = framed(peerRequest(peer, "OPTIONS", "z9hG4bKburst" + std::to_string(i)));
        peer.sendTo(bytes.data(), bytes.size(), engineAddr());
    }
    // Everything sent is queued by now (loopback delivers at once).
    for (int round = 0; round < kBurst && taken < kBurst; ++round) pump(1);
    EXPECT_EQ(taken, kBurst);
    endpt->unregister_module(&sink);
}

}  // namespace
