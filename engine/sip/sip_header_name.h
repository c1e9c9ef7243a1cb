// The headers the reader treats by name, each told by one look at the name's
// length and first letter and one comparison, however many names it knows.
#pragma once

#include <cstdint>
#include <string_view>

enum class SipHeaderId : std::uint8_t {
    Other = 0,  // any name the reader does not treat by name
    Via,
    From,
    To,
    CallId,
    CSeq,
    Contact,
    ContentLength,
    ContentType,
    ContentEncoding,
    MaxForwards,
    Expires,
    MinExpires,
    Route,
    RecordRoute,
    ReplyTo,
    Subject,
    Supported,
    Authorization,
    ProxyAuthorization,
    WwwAuthenticate,
    ProxyAuthenticate,
    UserAgent,
    Count
};

// What the reader checks of a header's value.
struct SipHeaderTraits {
    // How a fault names the header; null: as the message wrote it.
    const char* told;
    bool once;       // a message carries it once at most
    bool key;        // addresses an answer (Via, From, To, Call-ID, CSeq)
    bool name_addr;  // name-addr form: its angle brackets pair
    bool quoting;    // its grammar quotes strings: a quote must be closed
    bool numeric;    // a bare number
};

// The header named by its long or compact form, in any case; Other for any
// other name.
SipHeaderId sip_header_id(std::string_view name);

const SipHeaderTraits& sip_header_traits(SipHeaderId id);

// Case-insensitive equality of ASCII text.
bool sip_ascii_iequal(std::string_view a, std::string_view b);
