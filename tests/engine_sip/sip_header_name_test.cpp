#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sip/sip_header_name.h"
#include "engine/sip/sip_msg_reader.h"

namespace {

// The name lookup looks at the length and the first letter before it
// compares: names of the same length or the same beginning, compact forms,
// any case and names it does not treat must each land where they belong.
TEST(SipHeaderName, EachNameIsToldApartFromItsNeighbours) {
    const std::vector<std::pair<const char*, SipHeaderId>> names = {
        {"Via", SipHeaderId::Via},
        {"v", SipHeaderId::Via},
        {"V", SipHeaderId::Via},
        {"vIA", SipHeaderId::Via},
        {"Vias", SipHeaderId::Other},
        {"From", SipHeaderId::From},
        {"f", SipHeaderId::From},
        {"FROM", SipHeaderId::From},
        {"Fro", SipHeaderId::Other},
        {"Fromage", SipHeaderId::Other},
        {"To", SipHeaderId::To},
        {"t", SipHeaderId::To},
        {"tO", SipHeaderId::To},
        {"Tos", SipHeaderId::Other},
        {"Call-ID", SipHeaderId::CallId},
        {"call-id", SipHeaderId::CallId},
        {"i", SipHeaderId::CallId},
        {"Call-Info", SipHeaderId::Other},
        {"CSeq", SipHeaderId::CSeq},
        {"cseq", SipHeaderId::CSeq},
        {"Date", SipHeaderId::Other},
        {"Contact", SipHeaderId::Contact},
        {"m", SipHeaderId::Contact},
        {"Contacts", SipHeaderId::Other},
        {"Contekt", SipHeaderId::Other},
        {"Content-Length", SipHeaderId::ContentLength},
        {"l", SipHeaderId::ContentLength},
        {"CONTENT-LENGTH", SipHeaderId::ContentLength},
        {"Content-Lengths", SipHeaderId::Other},
        {"Content-Lengt", SipHeaderId::Other},
        {"Content-Type", SipHeaderId::ContentType},
        {"c", SipHeaderId::ContentType},
        {"Content-Tipe", SipHeaderId::Other},
        {"Content-Encoding", SipHeaderId::ContentEncoding},
        {"e", SipHeaderId::ContentEncoding},
        {"Content-Language", SipHeaderId::Other},
        {"Max-Forwards", SipHeaderId::MaxForwards},
        {"Organization", SipHeaderId::Other},
        {"Expires", SipHeaderId::Expires},
        {"Min-Expires", SipHeaderId::MinExpires},
        {"Route", SipHeaderId::Route},
        {"Routes", SipHeaderId::Other},
        {"Record-Route", SipHeaderId::RecordRoute},
        {"Reply-To", SipHeaderId::ReplyTo},
        {"Refer-To", SipHeaderId::Other},
        {"Subject", SipHeaderId::Subject},
        {"s", SipHeaderId::Subject},
        {"Supported", SipHeaderId::Supported},
        {"k", SipHeaderId::Supported},
        {"Authorization", SipHeaderId::Authorization},
        {"Proxy-Authorization", SipHeaderId::ProxyAuthorization},
        {"WWW-Authenticate", SipHeaderId::WwwAuthenticate},
        {"Proxy-Authenticate", SipHeaderId::ProxyAuthenticate},
        {"User-Agent", SipHeaderId::UserAgent},
        {"r", SipHeaderId::Other},
        {"b", SipHeaderId::Other},
        {"x", SipHeaderId::Other},
        {"X-Via", SipHeaderId::Other},
        {"", SipHeaderId::Other},
    };
    for (const auto& [name, id] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(static_cast<int>(sip_header_id(name)), static_cast<int>(id));
    }
}

const std::string kHead =
    "OPTIONS sip:engine@127.0.0.1 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bKn1\r\n"
    "From: <sip:peer@127.0.0.1>;tag=p1\r\n"
    "To: <sip:engine@127.0.0.1>\r\n"
    "Call-ID: names-1\r\n"
    "CSeq: 1 OPTIONS\r\n";

// A header is checked by what its name stands for, however the name is
// written, and the answer names it in its long form; a name that only looks
// like a known one is not checked as that header.
TEST(SipHeaderName, TheReaderChecksAHeaderByTheNameItStandsFor) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"F: <sip:a@b>;tag=2\r\n", "Multiple From Headers"},
        {"t: <sip:a@b>\r\n", "Multiple To Headers"},
        {"CALL-ID: again\r\n", "Multiple Call-ID Headers"},
        {"cseq: 2 OPTIONS\r\n", "Multiple CSeq Headers"},
        {"l: 1x\r\n", "Bad Content-Length Header"},
        {"MAX-FORWARDS: 256\r\n", "Bad Max-Forwards Header"},
        {"m: <sip:a@b\r\n", "Unbalanced Angle Brackets in Contact"},
        {"c: text/plain; x=\"open\r\n", "Unbalanced Quotes in Content-Type"},
        {"proxy-authorization: Digest a=\"b\r\n", "Unbalanced Quotes in proxy-authorization"},
        {"Fromage: <sip:a@b\r\n", ""},
        {"Contacts: <sip:a@b\r\n", ""},
        {"Content-Lengths: many\r\n", ""},
        {"Tos: x\"\r\n", ""},
        {"Call-Info: <http://x>\r\n", ""},
    };
    for (const auto& [header, fault] : cases) {
        SCOPED_TRACE(header);
        const std::string text = kHead + header + "Content-Length: 0\r\n\r\n";
        const SipReadResult read = sip_msg_read(text.data(), text.size());
        EXPECT_EQ(read.fault, fault);
        EXPECT_TRUE(read.msg);
    }
}

}  // namespace
