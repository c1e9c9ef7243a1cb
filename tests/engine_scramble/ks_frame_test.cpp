#include "engine/base/pj_errno.h"
#include "engine/scramble/ks_frame.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kPhone = "13800138000";
const char* const kPassword = "pa55word";

std::string sip_text(size_t size) {
    std::string s = "REGISTER sip:192.0.2.1 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.2:6061\r\n";
    while (s.size() < size) s += static_cast<char>('a' + s.size() % 26);
    s.resize(size);
    return s;
}

Bytes wrap(const ks_scramble_config& cfg, const std::string& msg, size_t room = KS_MAX_DATAGRAM) {
    Bytes out(room);
    size_t n = 0;
    EXPECT_EQ(ks_frame_wrap(&cfg, msg.data(), msg.size(), out.data(), out.size(), &n), PJ_SUCCESS);
    out.resize(n);
    return out;
}

class KsFrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ks_scramble_set(&cfg, 1, kPhone, kPassword)); }
    ks_scramble_config cfg;
};

TEST_F(KsFrameTest, FrameLayoutForElevenDigitPhone) {
    const std::string msg = sip_text(500);
    const Bytes frame = wrap(cfg, msg);
    ASSERT_EQ(frame.size(), 521u);
    const Bytes header(frame.begin(), frame.begin() + 10);
    EXPECT_EQ(header, (Bytes{0x4B, 0x53, 0x00, 0x00, 0x00, 0x01, 0x02, 0x01, 0x00, 0x0B}));
    EXPECT_EQ(std::string(frame.begin() + 10, frame.begin() + 21), kPhone);

    // The rest is RC4 of the text under the password, from the keystream start.
    Bytes expected(500);
    rc4_apply(reinterpret_cast<const std::uint8_t*>(kPassword), std::strlen(kPassword),
              reinterpret_cast<const std::uint8_t*>(msg.data()), expected.data(), 500);
    EXPECT_EQ(Bytes(frame.begin() + 21, frame.end()), expected);

    // Fresh keystream per datagram: the same message gives the same bytes.
    EXPECT_EQ(wrap(cfg, msg), frame);
}

TEST_F(KsFrameTest, RoundTripRestoresTheMessage) {
    for (size_t size : {23u, 500u, 1479u, 4000u, 60000u}) {
        const std::string msg = sip_text(size);
        Bytes frame = wrap(cfg, msg);
        size_t len = 0;
        ASSERT_EQ(ks_frame_unwrap(&cfg, frame.data(), frame.size(), &len), KS_UNWRAP_OK) << size;
        EXPECT_EQ(std::string(frame.begin(), frame.begin() + static_cast<long>(len)), msg);
    }
}

TEST_F(KsFrameTest, KeepAliveIsFramedToo) {
    const Bytes frame = wrap(cfg, "\r\n");
    EXPECT_EQ(frame.size(), std::strlen(kPhone) + 12);
}

TEST_F(KsFrameTest, RefusesFramesThatDoNotFitInsteadOfOverrunning) {
    // Exactly-sized heap buffers: a write past the end would trip the sanitizer.
    const std::string msg = sip_text(1490 - 11);
    auto exact = std::make_unique<std::uint8_t[]>(1500);
    size_t n = 0;
    EXPECT_EQ(ks_frame_wrap(&cfg, msg.data(), msg.size(), exact.get(), 1500, &n), PJ_SUCCESS);
    EXPECT_EQ(n, 1500u);
    const std::string one_more = sip_text(1490 - 10);
    EXPECT_EQ(ks_frame_wrap(&cfg, one_more.data(), one_more.size(), exact.get(), 1500, &n), PJ_ETOOBIG);
    const std::string huge = sip_text(KS_MAX_DATAGRAM);
    Bytes big(KS_MAX_DATAGRAM * 2);
    EXPECT_EQ(ks_frame_wrap(&cfg, huge.data(), huge.size(), big.data(), big.size(), &n), PJ_ETOOBIG);
}

TEST_F(KsFrameTest, ReceiveChecksTable) {
    const std::string plain_sip = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.2:6061\r\n\r\n";
    Bytes valid = wrap(cfg, sip_text(100));
    Bytes phone50 = valid;
    phone50[9] = 50;
    Bytes phone0 = valid;
    phone0[9] = 0;
    // Byte 9 claims a longer phone than the datagram holds.
    Bytes truncated = valid;
    truncated.resize(40);
    truncated[9] = 45;

    struct Case {
        const char* name;
        Bytes datagram;
        ks_unwrap_result result;
        const char* log;  // nullptr: no line
    };
    std::vector<Case> cases = {
        {"32 bytes", Bytes(32, 'K'), KS_UNWRAP_IGNORE, nullptr},
        {"plain SIP", Bytes(plain_sip.begin(), plain_sip.end()), KS_UNWRAP_BAD_MAGIC, "check verify error: 53 : 49"},
        {"phone length 50", phone50, KS_UNWRAP_BAD_PHONE_LEN, "error phonenum length is 32"},
        {"phone length 0", phone0, KS_UNWRAP_BAD_PHONE_LEN, "error phonenum length is 00"},
        {"short frame", truncated, KS_UNWRAP_BAD_LENGTH, "data is error "},
    };
    for (auto& c : cases) {
        LogCapture log(6);
        const Bytes before = c.datagram;
        size_t len = 12345;
        EXPECT_EQ(ks_frame_unwrap(&cfg, c.datagram.data(), c.datagram.size(), &len), c.result) << c.name;
        EXPECT_EQ(len, before.size()) << c.name;
        EXPECT_EQ(c.datagram, before) << c.name << ": must pass on unchanged";
        if (c.log) {
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_NE(log.lines()[0].find("sip_transport_udp"), std::string::npos);
            EXPECT_NE(log.lines()[0].find(c.log), std::string::npos) << log.joined();
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.name << log.joined();
        }
    }
}

TEST_F(KsFrameTest, SmallestProcessedDatagramAndEmptyPacket) {
    // A frame of exactly L + 10 bytes, 33 long: processed, gives an empty packet.
    ks_scramble_config long_phone;
    const std::string phone(23, '7');
    ASSERT_TRUE(ks_scramble_set(&long_phone, 1, phone.c_str(), kPassword));
    Bytes frame = wrap(long_phone, "");
    ASSERT_EQ(frame.size(), 33u);
    size_t len = 99;
    EXPECT_EQ(ks_frame_unwrap(&long_phone, frame.data(), frame.size(), &len), KS_UNWRAP_OK);
    EXPECT_EQ(len, 0u);

    // One byte shorter is below the SIP minimum: ignored whatever it holds.
    Bytes frame32 = wrap(cfg, sip_text(11));
    ASSERT_EQ(frame32.size(), 32u);
    EXPECT_EQ(ks_frame_unwrap(&cfg, frame32.data(), frame32.size(), &len), KS_UNWRAP_IGNORE);
}

TEST(KsScrambleSetter, LengthLimits) {
    struct Case {
        size_t phone_len;
        size_t password_len;
        bool accepted;
    };
    const Case cases[] = {{50, 8, true}, {51, 8, false}, {11, 48, true}, {11, 49, false}, {0, 0, true}};
    for (const auto& c : cases) {
        LogCapture log(6);
        ks_scramble_config cfg;
        const std::string phone(c.phone_len, '1'), password(c.password_len, 's');
        EXPECT_EQ(ks_scramble_set(&cfg, 1, phone.c_str(), password.c_str()) != 0, c.accepted)
            << c.phone_len << "/" << c.password_len;
        EXPECT_EQ(cfg.enabled.load() != 0, c.accepted);
        if (!c.accepted) {
            EXPECT_NE(log.joined().find("phonenum len is " + std::to_string(c.phone_len) + ", password len is " +
                                        std::to_string(c.password_len)),
                      std::string::npos)
                << log.joined();
        }
    }
}

TEST(KsScrambleSetter, PasswordNeverReachesTheLog) {
    LogCapture log(6);
    ks_scramble_config cfg;
    ASSERT_TRUE(ks_scramble_set(&cfg, 1, kPhone, "SuperSecret77"));
    EXPECT_NE(log.joined().find("udp transport use encrypt 1 name: 13800138000 pwd: "), std::string::npos)
        << log.joined();
    EXPECT_EQ(log.joined().find("SuperSecret77"), std::string::npos);
}

TEST(KsScrambleOff, PassesEverythingThrough) {
    ks_scramble_config cfg;  // a new transport sends and receives plain SIP
    Bytes d(64, 'x');
    d[0] = 'K';
    d[1] = 'S';
    size_t len = 0;
    EXPECT_EQ(ks_frame_unwrap(&cfg, d.data(), d.size(), &len), KS_UNWRAP_PLAIN);
    EXPECT_EQ(len, 64u);
}

TEST(KsConcurrency, SendAndReceiveAtTheSameTime) {
    ks_scramble_config cfg;
    ASSERT_TRUE(ks_scramble_set(&cfg, 1, kPhone, kPassword));
    auto worker = [&cfg](size_t size) {
        const std::string msg = sip_text(size);
        Bytes buf(KS_MAX_DATAGRAM);
        for (int i = 0; i < 300; ++i) {
            size_t n = 0, len = 0;
            ASSERT_EQ(ks_frame_wrap(&cfg, msg.data(), msg.size(), buf.data(), buf.size(), &n), PJ_SUCCESS);
            ASSERT_EQ(ks_frame_unwrap(&cfg, buf.data(), n, &len), KS_UNWRAP_OK);
            ASSERT_EQ(std::memcmp(buf.data(), msg.data(), msg.size()), 0);
        }
    };
    std::thread a(worker, 600), b(worker, 1200);
    a.join();
    b.join();
}

}  // namespace
