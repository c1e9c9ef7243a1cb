#include "engine/sip/sip_header_name.h"

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `lowered` is the candidate in lower case.
SipHeaderId if_named(std::string_view name, std::string_view lowered, SipHeaderId id) {
    for (size_t i = 0; i < name.size(); ++i)
        if (lower(name[i]) != lowered[i]) return SipHeaderId::Other;
    return id;
}

SipHeaderId compact(char c) {
    switch (lower(c)) {
    case 'v':
        return SipHeaderId::Via;
    case 'f':
        return SipHeaderId::From;
    case 't':
        return SipHeaderId::To;
    case 'i':
        return SipHeaderId::CallId;
    case 'm':
        return SipHeaderId::Contact;
    case 'l':
        return SipHeaderId::ContentLength;
    case 'c':
        return SipHeaderId::ContentType;
    case 'e':
        return SipHeaderId::ContentEncoding;
    case 's':
        return SipHeaderId::Subject;
    case 'k':
        return SipHeaderId::Supported;
    default:
        return SipHeaderId::Other;
    }
}

constexpr SipHeaderTraits kTraits[] = {
    // told                  once   key    n-addr quoting numeric
    {nullptr, false, false, false, false, false},             // Other
    {"Via", false, true, false, true, false},                 // Via
    {"From", true, true, true, true, false},                  // From
    {"To", true, true, true, true, false},                    // To
    {"Call-ID", true, true, false, false, false},             // CallId
    {"CSeq", true, true, false, false, false},                // CSeq
    {"Contact", false, false, true, true, false},             // Contact
    {"Content-Length", true, false, false, false, true},      // ContentLength
    {"Content-Type", true, false, false, true, false},        // ContentType
    {"Content-Encoding", false, false, false, false, false},  // ContentEncoding
    {"Max-Forwards", true, false, false, false, true},        // MaxForwards
    {"Expires", false, false, false, false, true},            // Expires
    {"Min-Expires", false, false, false, false, true},        // MinExpires
    {"Route", false, false, true, true, false},               // Route
    {"Record-Route", false, false, true, true, false},        // RecordRoute
    {"Reply-To", false, false, true, true, false},            // ReplyTo
    {"Subject", false, false, false, false, false},           // Subject
    {"Supported", false, false, false, false, false},         // Supported
    {nullptr, false, false, false, true, false},              // Authorization
    {nullptr, false, false, false, true, false},              // ProxyAuthorization
    {nullptr, false, false, false, true, false},              // WwwAuthenticate
    {nullptr, false, false, false, true, false},              // ProxyAuthenticate
    {nullptr, false, false, false, false, false},             // UserAgent
};
static_assert(sizeof kTraits / sizeof kTraits[0] == static_cast<size_t>(SipHeaderId::Count));

}  // namespace

bool sip_ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

SipHeaderId sip_header_id(std::string_view name) {
    if (name.empty()) return SipHeaderId::Other;
    const char first = lower(name[0]);
    switch (name.size()) {
    case 1:
        return compact(first);
    case 2:
        return if_named(name, "to", SipHeaderId::To);
    case 3:
        return if_named(name, "via", SipHeaderId::Via);
    case 4:
        return first == 'f' ? if_named(name, "from", SipHeaderId::From) : if_named(name, "cseq", SipHeaderId::CSeq);
    case 5:
        return if_named(name, "route", SipHeaderId::Route);
    case 7:
        switch (first) {
        case 'c':
            return lower(name[1]) == 'a' ? if_named(name, "call-id", SipHeaderId::CallId)
                                         : if_named(name, "contact", SipHeaderId::Contact);
        case 'e':
            return if_named(name, "expires", SipHeaderId::Expires);
        case 's':
            return if_named(name, "subject", SipHeaderId::Subject);
        default:
            return SipHeaderId::Other;
        }
    case 8:
        return if_named(name, "reply-to", SipHeaderId::ReplyTo);
    case 9:
        return if_named(name, "supported", SipHeaderId::Supported);
    case 10:
        return if_named(name, "user-agent", SipHeaderId::UserAgent);
    case 11:
        return if_named(name, "min-expires", SipHeaderId::MinExpires);
    case 12:
        switch (first) {
        case 'c':
            return if_named(name, "content-type", SipHeaderId::ContentType);
        case 'm':
            return if_named(name, "max-forwards", SipHeaderId::MaxForwards);
        case 'r':
            return if_named(name, "record-route", SipHeaderId::RecordRoute);
        default:
            return SipHeaderId::Other;
        }
    case 13:
        return if_named(name, "authorization", SipHeaderId::Authorization);
    case 14:
        return if_named(name, "content-length", SipHeaderId::ContentLength);
    case 16:
        return first == 'c' ? if_named(name, "content-encoding", SipHeaderId::ContentEncoding)
                            : if_named(name, "www-authenticate", SipHeaderId::WwwAuthenticate);
    case 18:
        return if_named(name, "proxy-authenticate", SipHeaderId::ProxyAuthenticate);
    case 19:
        return if_named(name, "proxy-authorization", SipHeaderId::ProxyAuthorization);
    default:
        return SipHeaderId::Other;
    }
}

const SipHeaderTraits& sip_header_traits(SipHeaderId id) {
    const auto i = static_cast<size_t>(id);
    return kTraits[i < static_cast<size_t>(SipHeaderId::Count) ? i : 0];
}
