#include "engine/sip/sip_msg_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>

#include <osipparser2/osip_port.h>

#include "engine/sip/sip_header_name.h"
#include "engine/sip/sip_header_section.h"
#include "engine/sip/sip_header_value_check.h"
#include "engine/sip/sip_start_line.h"

namespace {

// The NUL-terminated copies libosip2 reads (and lowers in place), one at a
// time; kept in a buffer of the reading's own on the stack.
using Scratch = std::pmr::string;

char* osip_copy(std::string_view s) {
    char* out = static_cast<char*>(osip_malloc(s.size() + 1));
    if (out == nullptr) return nullptr;
    if (!s.empty()) std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

// The message with its start line read by libosip2 from the line alone:
// null where libosip2 refuses the line.
SipMsgPtr osip_start_parsed(const SipStartLine& start, std::string_view uri, Scratch* scratch) {
    osip_message_t* raw = nullptr;
    if (osip_message_init(&raw) != OSIP_SUCCESS) return nullptr;
    SipMsgPtr msg(raw);
    if (start.request) {
        scratch->assign(start.method);
        *scratch += ' ';
        scratch->append(uri);
        *scratch += ' ';
        scratch->append(start.version);
    } else {
        scratch->assign(start.version);
        *scratch += ' ';
        *scratch += std::to_string(start.status_code);
        *scratch += ' ';
        scratch->append(start.reason);
    }
    *scratch += "\r\n\r\n";
    if (osip_message_parse(raw, scratch->data(), scratch->size()) != OSIP_SUCCESS) return nullptr;
    // The empty message got a length of its own; the headers set it.
    osip_content_length_free(raw->content_length);
    raw->content_length = nullptr;
    return msg;
}

// A URI that starts with a scheme (RFC 3986: ALPHA *( ALPHA / DIGIT / "+" /
// "-" / "." ) ":") other than sip and sips.
bool foreign_scheme(std::string_view uri) {
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = uri[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    const std::string_view scheme = uri.substr(0, colon);
    auto is = [&](std::string_view name) {
        if (scheme.size() != name.size()) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(scheme[i])) != name[i]) return false;
        return true;
    };
    return !is("sip") && !is("sips");
}

// The message with its start line set. A line of version "SIP/2.0" (nearly
// every one) is set straight from its parts, as libosip2 would read it; any
// other is left to libosip2's own reading of the line, whose rules for odd
// versions are its own.
SipMsgPtr osip_start(const SipStartLine& start, std::string_view uri, Scratch* scratch) {
    if (start.version != "SIP/2.0") return osip_start_parsed(start, uri, scratch);
    osip_message_t* raw = nullptr;
    if (osip_message_init(&raw) != OSIP_SUCCESS) return nullptr;
    SipMsgPtr msg(raw);
    osip_message_set_version(raw, osip_copy(start.version));
    if (!start.request) {
        osip_message_set_status_code(raw, start.status_code);
        osip_message_set_reason_phrase(raw, osip_copy(start.reason));
        return msg;
    }
    osip_uri_t* parsed = nullptr;
    if (osip_uri_init(&parsed) != OSIP_SUCCESS) return nullptr;
    scratch->assign(uri);
    if (osip_uri_parse(parsed, scratch->c_str()) != OSIP_SUCCESS) {
        osip_uri_free(parsed);
        return nullptr;
    }
    osip_message_set_uri(raw, parsed);
    osip_message_set_method(raw, osip_copy(start.method));
    return msg;
}

using OsipSetter = int (*)(osip_message_t*, const char*);

// libosip2's own reader of a header it knows, as its table of names would
// pick it; null where the name alone does not settle it (an unknown name is
// kept by its lowered spelling, a list may be split at commas; a Route that
// its reader refuses is dropped, not refused, on that way).
OsipSetter osip_setter(SipHeaderId id) {
    switch (id) {
    case SipHeaderId::Via:
        return &osip_message_set_via;
    case SipHeaderId::From:
        return &osip_message_set_from;
    case SipHeaderId::To:
        return &osip_message_set_to;
    case SipHeaderId::CallId:
        return &osip_message_set_call_id;
    case SipHeaderId::CSeq:
        return &osip_message_set_cseq;
    case SipHeaderId::Contact:
        return &osip_message_set_contact;
    case SipHeaderId::ContentLength:
        return &osip_message_set_content_length;
    case SipHeaderId::ContentType:
        return &osip_message_set_content_type;
    default:
        return nullptr;
    }
}

// Headers libosip2 does not know and keeps as they are, by their lowered name.
bool osip_keeps_as_text(SipHeaderId id) {
    switch (id) {
    case SipHeaderId::MaxForwards:
    case SipHeaderId::Expires:
    case SipHeaderId::MinExpires:
    case SipHeaderId::ReplyTo:
    case SipHeaderId::Subject:
    case SipHeaderId::Supported:
    case SipHeaderId::UserAgent:
        return true;
    default:
        return false;
    }
}

// Hands one header to libosip2; false when its grammar refuses the value.
// `scratch` holds the NUL-terminated copies libosip2 reads (and lowers the
// name of) in place. A known header with one value goes straight to its
// reader, and one it does not know straight to its list of other headers:
// where libosip2's own dispatch on the name would send them.
bool osip_take(osip_message_t* msg, const SipHeaderLine& f, std::string_view value, Scratch* scratch) {
    const bool one_value = value.find(',') == std::string_view::npos;
    const OsipSetter setter = osip_setter(f.id);
    if (setter != nullptr && one_value) {
        scratch->assign(value);
        return setter(msg, scratch->c_str()) >= 0;
    }
    scratch->assign(f.name);
    if (osip_keeps_as_text(f.id) && one_value) {
        for (char& c : *scratch)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        scratch->push_back('\0');
        scratch->append(value);
        // libosip2's own way here takes the header whatever the outcome.
        osip_message_set_header(msg, scratch->c_str(), scratch->c_str() + f.name.size() + 1);
        return true;
    }
    scratch->push_back('\0');
    scratch->append(value);
    scratch->push_back('\0');
    char* text = scratch->data();
    return osip_message_set_multiple_header(msg, text, text + f.name.size() + 1) >= 0;
}

// One reading of one message: the input, what has been read of it so far,
// the first fault found, and the buffer of libosip2's copies. The copies of
// a usual message fit the room taken at the start, so the scratch text never
// grows; a longer one takes more of the buffer, then the heap.
struct Reading {
    Reading(const char* d, size_t n) : data(d), section(d, n) { scratch.reserve(sizeof buffer / 2); }

    void note(std::string what) {
        if (fault.empty()) fault = std::move(what);
    }

    const char* data;
    const SipHeaderLines section;
    SipStartLine start;
    std::string fault;
    SipMsgPtr msg;
    bool key_unreadable = false;
    std::byte buffer[2048];
    std::pmr::monotonic_buffer_resource memory{buffer, sizeof buffer};
    Scratch scratch{&memory};
};

// The start line; false when the message cannot even be answered.
bool read_start_line(Reading& r) {
    r.start = sip_read_start_line(r.section.start_line());
    if (!r.start.readable) return false;
    r.fault = r.start.fault;
    r.msg = osip_start(r.start, r.start.uri, &r.scratch);
    if (!r.msg && r.start.request) {
        // The Request-URI plays no part in addressing the answer. Its scheme
        // is looked at first: a scheme the engine does not serve is refused
        // 416 for that (RFC 3261 8.2.2.1), however the rest reads.
        const bool other_scheme = foreign_scheme(r.start.uri);
        if (r.fault.empty() && !other_scheme) r.fault = "Bad Request-URI";
        r.msg = osip_start(r.start, other_scheme ? "unsupported:unreadable" : "sip:invalid", &r.scratch);
    }
    return r.msg != nullptr;
}

// A header whose value its grammar refused: the fault is told, and what can
// still be read of it (a From's or To's URI, the top Via tidied) addresses
// the answer.
void read_refused_header(Reading& r, const SipHeaderLine& f, std::string bad, std::string* unescaped) {
    r.note(std::move(bad));
    const bool via = f.id == SipHeaderId::Via;
    const bool from_or_to = f.id == SipHeaderId::From || f.id == SipHeaderId::To;
    const std::string plain = from_or_to                                 ? sip_name_addr_uri_only(f.value)
                              : via && osip_list_size(&r.msg->vias) == 0 ? sip_via_first_tidied(f.value)
                                                                         : std::string();
    std::string_view value;
    if (!plain.empty() && sip_check_header_value(f.id, f.name, plain, &value, unescaped).empty() &&
        osip_take(r.msg.get(), f, value, &r.scratch))
        return;
    // Past the top Via, a Via that cannot be read costs no answer.
    if (sip_header_traits(f.id).key && !(via && osip_list_size(&r.msg->vias) > 0)) r.key_unreadable = true;
}

// Every header, checked against its grammar and handed to libosip2; a
// header that comes once and comes again is told and left out.
void read_headers(Reading& r) {
    r.note(r.section.fault());
    if (!r.section.ended()) r.note("Header Section Without End");
    std::uint32_t seen = 0;  // headers that come once, by id
    std::string unescaped;
    for (const SipHeaderLine& f : r.section) {
        if (sip_header_traits(f.id).once) {
            const std::uint32_t bit = std::uint32_t{1} << static_cast<unsigned>(f.id);
            const bool again = (seen & bit) != 0;
            seen |= bit;
            if (again) {
                r.note("Multiple " + std::string(sip_header_told_name(f.id, f.name)) + " Headers");
                continue;
            }
        }
        std::string_view value;
        std::string bad = sip_check_header_value(f.id, f.name, f.value, &value, &unescaped);
        if (bad.empty() && !value.empty() && !osip_take(r.msg.get(), f, value, &r.scratch))
            bad = "Bad " + std::string(sip_header_told_name(f.id, f.name)) + " Header";
        if (!bad.empty()) read_refused_header(r, f, std::move(bad), &unescaped);
    }
}

// The headers that address an answer (top Via, From, To, Call-ID, CSeq);
// false, with the first one missing told, when one cannot be read.
bool key_readable(Reading& r) {
    const osip_message_t* m = r.msg.get();
    const bool has_key =
        osip_list_size(&m->vias) > 0 && m->from && m->to && m->call_id && m->cseq && m->cseq->number && m->cseq->method;
    if (has_key && !r.key_unreadable) {
        if (r.start.request && std::strcmp(m->sip_method, m->cseq->method) != 0) r.note("CSeq Method Mismatch");
        return true;
    }
    if (osip_list_size(&m->vias) == 0)
        r.note("Missing Via Header");
    else if (!m->from)
        r.note("Missing From Header");
    else if (!m->to)
        r.note("Missing To Header");
    else if (!m->call_id)
        r.note("Missing Call-ID Header");
    else
        r.note("Missing CSeq Header");
    return false;
}

// The body goes to libosip2 as one opaque part: its MIME reader never sees
// it. The engine reads no multipart body at all.
void read_body(Reading& r, long body_bytes) {
    osip_message_t* m = r.msg.get();
    const bool multipart =
        m->content_type && m->content_type->type && sip_ascii_iequal(m->content_type->type, "multipart");
    if (!r.fault.empty() || body_bytes <= 0 || multipart) return;
    size_t n = static_cast<size_t>(body_bytes);
    if (m->content_length && m->content_length->value) {
        const unsigned long declared = std::strtoul(m->content_length->value, nullptr, 10);
        if (declared < n) n = declared;  // RFC 3261 18.3: bytes past the length are not the message's
    }
    if (n > 0 && osip_message_set_body(m, r.data + r.section.body_offset(), n) != OSIP_SUCCESS)
        r.note("Bad Message Body");
}

}  // namespace

SipReadResult sip_msg_read(const char* data, size_t len) {
    SipReadResult result;
    if (data == nullptr || len == 0 || len > SIP_MAX_MSG_LEN) {
        result.fault = len == 0 ? "Empty Message" : "Message Too Long";
        return result;
    }
    sip_parser_init_once();
    Reading r(data, len);
    if (r.section.ended()) result.body_bytes = static_cast<long>(len - r.section.body_offset());
    if (!read_start_line(r)) {
        result.fault = "Malformed Start Line";
        return result;
    }
    read_headers(r);
    const bool key = key_readable(r);
    result.fault = r.fault;
    // Without its key nothing can be answered; and an answer is never answered.
    if (!key || (!r.fault.empty() && !r.start.request)) return result;
    read_body(r, result.body_bytes);
    result.fault = r.fault;
    result.msg = std::move(r.msg);
    return result;
}
