#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/media/media_errno.h"
#include "engine/media/sdp_negotiator.h"
#include "engine/media/sdp_session.h"

using namespace media;

namespace {

SdpLocalConfig engine_side() {
    SdpLocalConfig c;
    c.addr = "127.0.0.1";
    c.rtp_port = 4000;
    c.sess_id = 3600;
    c.sess_version = 3600;
    c.codecs = {{97, "speex", 8000, 1, ""},
                {18, "g729a", 8000, 1, "annexb=no"},
                {0, "PCMU", 8000, 1, ""},
                {8, "PCMA", 8000, 1, ""}};
    return c;
}

std::string offer_with(const std::string& media_lines, const std::string& conn = "c=IN IP4 10.0.0.9\r\n") {
    return "v=0\r\no=- 1 1 IN IP4 10.0.0.9\r\ns=peer\r\n" + conn + "t=0 0\r\n" + media_lines;
}

}  // namespace

TEST(Sdp, OfferListsCodecsInPriorityWithG729aFmtp) {
    SdpSession offer;
    ASSERT_EQ(sdp_create_offer(engine_side(), &offer), PJ_SUCCESS);
    const std::string text = sdp_print(offer);
    EXPECT_NE(text.find("m=audio 4000 RTP/AVP 97 18 0 8\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("a=rtpmap:18 g729a/8000\r\na=fmtp:18 annexb=no\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("c=IN IP4 127.0.0.1\r\n"), std::string::npos);
    // What we print, we parse back the same.
    SdpSession back;
    ASSERT_EQ(sdp_parse(text.data(), text.size(), &back), PJ_SUCCESS);
    ASSERT_EQ(back.media.size(), 1u);
    ASSERT_EQ(back.media[0].formats.size(), 4u);
    EXPECT_EQ(back.media[0].formats[1].name, "g729a");
    EXPECT_EQ(back.media[0].formats[1].fmtp, "annexb=no");
    EXPECT_EQ(back.media[0].port, 4000);
    EXPECT_EQ(back.media[0].conn_addr, "127.0.0.1");
}

TEST(Sdp, AnswersToRemoteOffers) {
    struct Case {
        const char* what;
        std::string offer;
        pj_status_t status;
        MediaStatus media;
        std::string codec;  // chosen local codec
        int tx_pt;
        std::string answer_has;
    };
    const std::vector<Case> cases = {
        {"peer G729 on 18 matches g729a",
         offer_with("m=audio 5000 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n"),
         PJ_SUCCESS, MediaStatus::Active, "g729a", 18, "m=audio 4000 RTP/AVP 18\r\n"},
        {"static type without rtpmap", offer_with("m=audio 5000 RTP/AVP 8 0\r\n"), PJ_SUCCESS, MediaStatus::Active,
         "PCMA", 8, "a=sendrecv"},
        {"dynamic speex by name on another number",
         offer_with("m=audio 5000 RTP/AVP 110\r\na=rtpmap:110 SPEEX/8000\r\n"), PJ_SUCCESS, MediaStatus::Active,
         "speex", 110, "a=rtpmap:110 speex/8000"},
        {"dynamic name at another clock rate does not match",
         offer_with("m=audio 5000 RTP/AVP 110\r\na=rtpmap:110 speex/16000\r\n"), PJMEDIA_SDPNEG_NOANSCODEC,
         MediaStatus::Error, "", -1, "m=audio 0 RTP/AVP 110"},
        {"port 0 is a rejected stream", offer_with("m=audio 0 RTP/AVP 0\r\n"), PJ_SUCCESS, MediaStatus::None, "", -1,
         "m=audio 0 RTP/AVP 0"},
        {"sendonly gives remote hold", offer_with("m=audio 5000 RTP/AVP 0\r\na=sendonly\r\n"), PJ_SUCCESS,
         MediaStatus::RemoteHold, "PCMU", 0, "a=recvonly"},
        {"session-level inactive", offer_with("a=inactive\r\nm=audio 5000 RTP/AVP 0\r\n"), PJ_SUCCESS,
         MediaStatus::RemoteHold, "PCMU", 0, "a=inactive"},
        {"no common codec", offer_with("m=audio 5000 RTP/AVP 3 9\r\n"), PJMEDIA_SDPNEG_NOANSCODEC, MediaStatus::Error,
         "", -1, "m=audio 0"},
        {"video beside audio is refused",
         offer_with("m=video 5002 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\nm=audio 5000 RTP/AVP 0\r\n"), PJ_SUCCESS,
         MediaStatus::Active, "PCMU", 0, "m=video 0 RTP/AVP 96\r\nm=audio 4000 RTP/AVP 0\r\n"},
        {"media-level c= wins", offer_with("m=audio 5000 RTP/AVP 0\r\nc=IN IP4 10.0.0.7\r\n", ""), PJ_SUCCESS,
         MediaStatus::Active, "PCMU", 0, "m=audio 4000"},
    };
    for (const auto& c : cases) {
        SdpSession offer;
        ASSERT_EQ(sdp_parse(c.offer.data(), c.offer.size(), &offer), PJ_SUCCESS) << c.what;
        SdpSession answer;
        SdpStreamChoice choice;
        EXPECT_EQ(sdp_create_answer(engine_side(), offer, &answer, &choice), c.status) << c.what;
        EXPECT_EQ(choice.status, c.media) << c.what;
        EXPECT_EQ(choice.codec.name, c.codec) << c.what;
        EXPECT_EQ(choice.tx_pt, c.tx_pt) << c.what;
        const std::string text = sdp_print(answer);
        EXPECT_NE(text.find(c.answer_has), std::string::npos) << c.what << "\n" << text;
        if (c.media == MediaStatus::Active) {
            EXPECT_EQ(choice.remote_port, 5000) << c.what;
        }
    }
}

TEST(Sdp, AppliesTheAnswerToOurOffer) {
    struct Case {
        const char* what;
        std::string answer;
        SdpDirection ours;
        MediaStatus media;
        int tx_pt;
    };
    const std::vector<Case> cases = {
        {"plain answer", offer_with("m=audio 6000 RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\na=rtcp:6009\r\n"),
         SdpDirection::SendRecv, MediaStatus::Active, 18},
        {"our hold offer", offer_with("m=audio 6000 RTP/AVP 0\r\na=recvonly\r\n"), SdpDirection::SendOnly,
         MediaStatus::LocalHold, 0},
        {"rejected", offer_with("m=audio 0 RTP/AVP 0\r\n"), SdpDirection::SendRecv, MediaStatus::None, -1},
        {"answer picked something we never offered", offer_with("m=audio 6000 RTP/AVP 3\r\n"), SdpDirection::SendRecv,
         MediaStatus::Error, -1},
    };
    for (const auto& c : cases) {
        SdpLocalConfig local = engine_side();
        local.direction = c.ours;
        SdpSession answer;
        ASSERT_EQ(sdp_parse(c.answer.data(), c.answer.size(), &answer), PJ_SUCCESS) << c.what;
        SdpStreamChoice choice;
        sdp_apply_answer(local, answer, &choice);
        EXPECT_EQ(choice.status, c.media) << c.what;
        EXPECT_EQ(choice.tx_pt, c.tx_pt) << c.what;
    }
    SdpSession answer;
    const std::string a = offer_with("m=audio 6000 RTP/AVP 18\r\na=rtcp:6009\r\n");
    ASSERT_EQ(sdp_parse(a.data(), a.size(), &answer), PJ_SUCCESS);
    SdpStreamChoice choice;
    ASSERT_EQ(sdp_apply_answer(engine_side(), answer, &choice), PJ_SUCCESS);
    EXPECT_EQ(choice.remote_rtcp_port, 6009);
    EXPECT_EQ(choice.remote_addr, "10.0.0.9");
}

TEST(Sdp, BadBodiesAreRefused) {
    struct Case {
        const char* what;
        std::string body;
    };
    std::string with_nul = offer_with("m=audio 5000 RTP/AVP 0\r\n");
    with_nul[20] = '\0';
    const std::vector<Case> cases = {
        {"empty", ""},
        {"port above 65535", offer_with("m=audio 70000 RTP/AVP 0\r\n")},
        {"negative port", offer_with("m=audio -1 RTP/AVP 0\r\n")},
        {"port with letters", offer_with("m=audio 50x0 RTP/AVP 0\r\n")},
        {"payload number above 127", offer_with("m=audio 5000 RTP/AVP 300\r\n")},
        {"payload number not a number", offer_with("m=audio 5000 RTP/AVP abc\r\n")},
        {"active stream without c=", offer_with("m=audio 5000 RTP/AVP 0\r\n", "")},
        {"NUL byte inside", with_nul},
        {"not SDP", "hello world"},
    };
    for (const auto& c : cases) {
        SdpSession s;
        EXPECT_NE(sdp_parse(c.body.data(), c.body.size(), &s), PJ_SUCCESS) << c.what;
    }
    // Absurd rtpmap clock rates or channels leave the format unnamed: it matches nothing dynamic.
    const std::string odd = offer_with("m=audio 5000 RTP/AVP 100\r\na=rtpmap:100 speex/0\r\na=rtpmap:999 x/8000\r\n");
    SdpSession s;
    ASSERT_EQ(sdp_parse(odd.data(), odd.size(), &s), PJ_SUCCESS);
    EXPECT_TRUE(s.media[0].formats[0].name.empty());
}

TEST(Sdp, BodiesWithBareLineFeedsAreReadWithinTheirBounds) {
    // A media line without formats ending in a bare line feed at the very end
    // once made the parser read past the body (AddressSanitizer watches): it
    // is read or refused, within bounds.
    const std::string crlf_head = "v=0\r\no=- 1 1 IN IP4 10.0.0.9\r\ns=peer\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n";
    for (const char* tail : {"m=audio 5000 RTP/AVP\n", "m=audio 5000 RTP/AVP", "m=audio 5000 RTP/AVP\r"}) {
        const std::string body = crlf_head + tail;
        std::unique_ptr<char[]> exact(new char[body.size()]);
        std::memcpy(exact.get(), body.data(), body.size());
        SdpSession s;
        sdp_parse(exact.get(), body.size(), &s);
    }
    // Peers that end lines with a bare line feed (or a bare return) are read
    // as if they had written CRLF.
    const std::vector<std::string> bodies = {
        "v=0\no=- 1 1 IN IP4 10.0.0.9\ns=peer\nc=IN IP4 10.0.0.9\nt=0 0\nm=audio 5000 RTP/AVP 0\n",
        "v=0\no=- 1 1 IN IP4 10.0.0.9\ns=peer\nc=IN IP4 10.0.0.9\nt=0 0\nm=audio 5000 RTP/AVP 0",
        crlf_head + "m=audio 5000 RTP/AVP 0\n",
        "v=0\ro=- 1 1 IN IP4 10.0.0.9\rs=peer\rc=IN IP4 10.0.0.9\rt=0 0\rm=audio 5000 RTP/AVP 0\r",
        "v=0\no=- 1 1 IN IP4 10.0.0.9\ns=peer\nc=IN IP4 10.0.0.9\nt=0 0\nm=audio 5000 RTP/AVP 0\na=sendonly\n",
    };
    for (const auto& body : bodies) {
        SdpSession s;
        ASSERT_EQ(sdp_parse(body.data(), body.size(), &s), PJ_SUCCESS) << body;
        ASSERT_EQ(s.media.size(), 1u) << body;
        EXPECT_EQ(s.media[0].port, 5000u);
        EXPECT_EQ(s.conn_addr, "10.0.0.9");
        ASSERT_EQ(s.media[0].formats.size(), 1u) << body;
        EXPECT_EQ(s.media[0].formats[0].pt, 0u);
    }
}
