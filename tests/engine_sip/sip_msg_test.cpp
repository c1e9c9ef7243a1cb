#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_msg_reader.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Kept by the sanitizer runtimes (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define SIP_MSG_TEST_COUNTS_HEAP 1
#endif

namespace {

const std::string kRegister =
    "REGISTER sip:127.0.0.1:5060 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:6070;rport;branch=z9hG4bKabc\r\n"
    "Max-Forwards: 70\r\n"
    "From: <sip:13800138000@127.0.0.1>;tag=f1\r\n"
    "To: <sip:13800138000@127.0.0.1>\r\n"
    "Call-ID: call-1@host\r\n"
    "CSeq: 7 REGISTER\r\n"
    "Contact: <sip:13800138000@127.0.0.1:6070>\r\n"
    "Expires: 300\r\n"
    "Content-Length: 0\r\n\r\n";

TEST(SipMessage, ParsesAndPrintsARequestKeepingItsHeaders) {
    SipMsgPtr msg = sip_msg_parse(kRegister.data(), kRegister.size());
    ASSERT_TRUE(msg);
    EXPECT_TRUE(sip_msg_is_request(msg.get()));
    EXPECT_EQ(sip_msg_method(msg.get()), "REGISTER");
    EXPECT_EQ(sip_msg_call_id(msg.get()), "call-1@host");
    EXPECT_EQ(sip_msg_top_branch(msg.get()), "z9hG4bKabc");

    const std::string printed = sip_msg_print(msg.get());
    SipMsgPtr again = sip_msg_parse(printed.data(), printed.size());
    ASSERT_TRUE(again);
    EXPECT_EQ(sip_msg_top_branch(again.get()), "z9hG4bKabc");
    EXPECT_NE(printed.find("Expires: 300"), std::string::npos);
}

TEST(SipMessage, ResponseCopiesTransactionHeadersAndAddsToTag) {
    SipMsgPtr req = sip_msg_parse(kRegister.data(), kRegister.size());
    ASSERT_TRUE(req);
    SipMsgPtr resp = sip_msg_create_response(req.get(), 405);
    ASSERT_TRUE(resp);
    const std::string text = sip_msg_print(resp.get());
    EXPECT_EQ(text.rfind("SIP/2.0 405 ", 0), 0u) << text;
    EXPECT_NE(text.find("branch=z9hG4bKabc"), std::string::npos);
    EXPECT_NE(text.find("CSeq: 7 REGISTER"), std::string::npos);
    osip_generic_param_t* tag = nullptr;
    EXPECT_EQ(osip_to_get_tag(resp->to, &tag), OSIP_SUCCESS);
}

// Whatever arrives must be turned away cleanly, never read past its end.
TEST(SipMessage, RejectsMalformedInput) {
    auto without = [](const std::string& header) {
        std::string s = kRegister;
        const auto at = s.find(header);
        s.erase(at, s.find("\r\n", at) + 2 - at);
        return s;
    };
    std::string cseqMismatch = kRegister;
    cseqMismatch.replace(cseqMismatch.find("7 REGISTER"), 10, "7 INVITE  ");
    std::string hugeHeader = kRegister;
    hugeHeader.insert(hugeHeader.find("Max-Forwards"), "X-Big: " + std::string(SIP_MAX_MSG_LEN, 'a') + "\r\n");

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"garbage", "\x01\x02\x03 hello there this is not SIP at all\r\n\r\n"},
        {"no Via", without("Via:")},
        {"no From", without("From:")},
        {"no Call-ID", without("Call-ID:")},
        {"no CSeq", without("CSeq:")},
        {"CSeq names another method", cseqMismatch},
        {"truncated in a header", kRegister.substr(0, 120)},
        {"header over the size limit", hugeHeader},
        {"bad status line", "SIP/2.0 abc OK\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\n\r\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sip_msg_parse(text.data(), text.size()));
    }
}

// The engine takes no multipart body: such a message keeps its headers and its
// type, loses the body, and parsing a flood of malformed ones costs no memory.
TEST(SipMessage, MultipartBodiesAreDroppedUnreadAndLeakNothing) {
    const std::string body =
        "--b1\r\nContent-Type: text/plain\r\nContent-Type: text/html\r\n\r\nhello\r\n"
        "--b1\r\nContent-Type: application/sdp\r\n\r\nv=0\r\n--b1--\r\n";
    const std::vector<std::pair<const char*, std::string>> types = {
        {"Content-Type", "multipart/mixed;boundary=b1"},
        {"c", "Multipart/Alternative; boundary=b1"},
        {"Content-Type", "\r\n multipart/mixed;boundary=b1"},
    };
    for (const auto& [name, type] : types) {
        SCOPED_TRACE(type);
        std::string text = kRegister;
        text.replace(text.find("Content-Length: 0"), 17,
                     name + std::string(": ") + type + "\r\nContent-Length: " + std::to_string(body.size()));
        text += body;
        SipMsgPtr msg = sip_msg_parse(text.data(), text.size());
        ASSERT_TRUE(msg);
        EXPECT_EQ(osip_list_size(&msg->bodies), 0);
        ASSERT_NE(msg->content_type, nullptr);
        EXPECT_STRCASEEQ(msg->content_type->type, "multipart");
        EXPECT_STREQ(msg->call_id->number, "call-1");
        EXPECT_EQ(osip_list_size(&msg->contacts), 1);
    }
#ifdef SIP_MSG_TEST_COUNTS_HEAP
    std::string text = kRegister;
    text.replace(text.find("Content-Length: 0"), 17,
                 "Content-Type: multipart/mixed;boundary=b1\r\nContent-Length: " + std::to_string(body.size()));
    text += body;
    for (int i = 0; i < 10; ++i) sip_msg_parse(text.data(), text.size());
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 2000; ++i) sip_msg_parse(text.data(), text.size());
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 16 * 1024);
#endif
}

// Where a line ends and where the headers end is decided once, for the
// engine and libosip2 alike: however a multipart type is written (CR, LF or
// CRLF line ends in any mix, folded, compact), libosip2's MIME reader never
// gets the body, and reading a flood of such messages costs no memory.
TEST(SipMessage, MultipartInAnyLineLayoutNeverReachesTheMimeReader) {
    const std::string body =
        "--b1\r\nContent-Type: text/plain\r\nContent-Type: text/html\r\n\r\nhello\r\n"
        "--b1\r\nContent-Type: application/sdp\r\n\r\nv=0\r\n--b1--\r\n";
    // The header lines of kRegister with the given line ends in turn, the
    // multipart type inserted as `type`, then the empty line and the body.
    auto layout = [&body](const std::vector<const char*>& ends, const std::string& type, const char* blank = nullptr) {
        std::vector<std::string> lines;
        std::string rest = kRegister.substr(0, kRegister.find("\r\n\r\n"));
        for (size_t at; (at = rest.find("\r\n")) != std::string::npos; rest.erase(0, at + 2))
            lines.push_back(rest.substr(0, at));
        lines.push_back(rest);
        lines.back() = "Content-Length: " + std::to_string(body.size());
        lines.insert(lines.end() - 1, type);
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
        return text + (blank ? blank : ends[0]) + body;
    };
    const std::string type = "Content-Type: multipart/mixed;boundary=b1";
    const std::vector<std::pair<const char*, std::string>> forms = {
        {"bare CR before the type", layout({"\r\n"}, "X-A: b\r" + type)},
        {"LF only", layout({"\n"}, type)},
        {"CR only", layout({"\r"}, type)},
        {"CR, LF and CRLF mixed", layout({"\r", "\n", "\r\n"}, type)},
        {"LF, then CRLF ending the headers", layout({"\n"}, type, "\r\n")},
        {"folded type", layout({"\r\n"}, "Content-Type:\r\n multipart/mixed;\r\n\tboundary=b1")},
        {"compact name with blanks", layout({"\r\n"}, "c  :  multipart/mixed;boundary=b1")},
        {"folded type, LF only", layout({"\n"}, "Content-Type:\n multipart/mixed;\n boundary=b1")},
    };
    for (const auto& [name, text] : forms) {
        SCOPED_TRACE(name);
        SipReadResult read = sip_msg_read(text.data(), text.size());
        ASSERT_TRUE(read.msg);
        EXPECT_EQ(read.fault, "");
        EXPECT_EQ(osip_list_size(&read.msg->bodies), 0);
        ASSERT_NE(read.msg->content_type, nullptr);
        EXPECT_STRCASEEQ(read.msg->content_type->type, "multipart");
        EXPECT_EQ(read.body_bytes, static_cast<long>(body.size()));
    }
    // A blank line inside the request line ends the headers there: nothing
    // to answer, nothing read.
    const std::string split =
        "MESSAGE sip:u@127.0.0.1\n\n SIP/2.0\r\n" + layout({"\r\n"}, type).substr(kRegister.find("\r\n") + 2);
    EXPECT_FALSE(sip_msg_read(split.data(), split.size()).msg);
#ifdef SIP_MSG_TEST_COUNTS_HEAP
    for (const auto& [name, text] : forms) sip_msg_parse(text.data(), text.size());
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 500; ++i) {
        for (const auto& [name, text] : forms) sip_msg_parse(text.data(), text.size());
        sip_msg_parse(split.data(), split.size());
    }
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 16 * 1024);
#endif
}

TEST(SipMessage, BranchesAreFreshAndCarryTheMagicCookie) {
    const std::string a = sip_new_branch();
    const std::string b = sip_new_branch();
    EXPECT_EQ(a.rfind("z9hG4bK", 0), 0u);
    EXPECT_NE(a, b);
}

}  // namespace
