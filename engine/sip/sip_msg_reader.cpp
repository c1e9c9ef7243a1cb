#include "engine/sip/sip_msg_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <osipparser2/osip_port.h>

#include "engine/sip/sip_header_name.h"
#include "engine/sip/sip_header_section.h"
#include "engine/sip/sip_header_value_check.h"
#include "engine/sip/sip_start_line.h"

namespace {

char* osip_copy(std::string_view s) {
    char* out = static_cast<char*>(osip_malloc(s.size() + 1));
    if (out == nullptr) return nullptr;
    if (!s.empty()) std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

// The message with its start line read by libosip2 from the line alone:
// null where libosip2 refuses the line.
SipMsgPtr osip_start_parsed(const SipStartLine& start, std::string_view uri, std::string* scratch) {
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
SipMsgPtr osip_start(const SipStartLine& start, std::string_view uri, std::string* scratch) {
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
bool osip_take(osip_message_t* msg, const SipHeaderLine& f, std::string_view value, std::string* scratch) {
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

}  // namespace

SipReadResult sip_msg_read(const char* data, size_t len) {
    SipReadResult r;
    if (data == nullptr || len == 0 || len > SIP_MAX_MSG_LEN) {
        r.fault = len == 0 ? "Empty Message" : "Message Too Long";
        return r;
    }
    sip_parser_init_once();
    const SipHeaderLines section(data, len);
    if (section.ended()) r.body_bytes = static_cast<long>(len - section.body_offset());
    const SipStartLine start = sip_read_start_line(section.start_line());
    const bool request = start.request;
    if (!start.readable) {
        r.fault = "Malformed Start Line";
        return r;
    }
    // One buffer for every copy libosip2 needs, kept by the thread that reads.
    thread_local std::string scratch;
    std::string fault = start.fault;
    SipMsgPtr msg = osip_start(start, start.uri, &scratch);
    if (!msg && request) {
        // The Request-URI plays no part in addressing the answer. Its scheme
        // is looked at first: a scheme the engine does not serve is refused
        // 416 for that (RFC 3261 8.2.2.1), however the rest reads.
        const bool other_scheme = foreign_scheme(start.uri);
        if (fault.empty() && !other_scheme) fault = "Bad Request-URI";
        msg = osip_start(start, other_scheme ? "unsupported:unreadable" : "sip:invalid", &scratch);
    }
    if (!msg) {
        r.fault = "Malformed Start Line";
        return r;
    }
    auto note = [&fault](std::string what) {
        if (fault.empty()) fault = std::move(what);
    };
    note(section.fault());
    if (!section.ended()) note("Header Section Without End");

    bool key_unreadable = false;
    std::uint32_t seen = 0;  // headers that come once, by id
    std::string unescaped;
    for (const SipHeaderLine& f : section) {
        const SipHeaderTraits& traits = sip_header_traits(f.id);
        const bool via = f.id == SipHeaderId::Via;
        if (traits.once) {
            const std::uint32_t bit = std::uint32_t{1} << static_cast<unsigned>(f.id);
            const bool again = (seen & bit) != 0;
            seen |= bit;
            if (again) {
                note("Multiple " + std::string(sip_header_told_name(f.id, f.name)) + " Headers");
                continue;
            }
        }
        std::string_view value;
        std::string bad = sip_check_header_value(f.id, f.name, f.value, &value, &unescaped);
        if (bad.empty() && !value.empty() && !osip_take(msg.get(), f, value, &scratch))
            bad = "Bad " + std::string(sip_header_told_name(f.id, f.name)) + " Header";
        if (bad.empty()) continue;
        note(std::move(bad));
        // The fault is told; what can still be read addresses the answer.
        const bool from_or_to = f.id == SipHeaderId::From || f.id == SipHeaderId::To;
        const std::string plain = from_or_to                               ? sip_name_addr_uri_only(f.value)
                                  : via && osip_list_size(&msg->vias) == 0 ? sip_via_first_tidied(f.value)
                                                                           : std::string();
        if (!plain.empty() && sip_check_header_value(f.id, f.name, plain, &value, &unescaped).empty() &&
            osip_take(msg.get(), f, value, &scratch))
            continue;
        // Past the top Via, a Via that cannot be read costs no answer.
        if (traits.key && !(via && osip_list_size(&msg->vias) > 0)) key_unreadable = true;
    }

    const bool has_key = osip_list_size(&msg->vias) > 0 && msg->from && msg->to && msg->call_id && msg->cseq &&
                         msg->cseq->number && msg->cseq->method;
    if (!has_key || key_unreadable) {
        if (osip_list_size(&msg->vias) == 0)
            note("Missing Via Header");
        else if (!msg->from)
            note("Missing From Header");
        else if (!msg->to)
            note("Missing To Header");
        else if (!msg->call_id)
            note("Missing Call-ID Header");
        else
            note("Missing CSeq Header");
        r.fault = fault;
        return r;
    }
    if (request && std::strcmp(msg->sip_method, msg->cseq->method) != 0) note("CSeq Method Mismatch");
    if (!fault.empty() && !request) {
        r.fault = fault;
        return r;  // an answer is never answered
    }

    // The body goes to libosip2 as one opaque part: its MIME reader never
    // sees it. The engine reads no multipart body at all.
    const bool multipart =
        msg->content_type && msg->content_type->type && sip_ascii_iequal(msg->content_type->type, "multipart");
    if (fault.empty() && r.body_bytes > 0 && !multipart) {
        size_t n = static_cast<size_t>(r.body_bytes);
        if (msg->content_length && msg->content_length->value) {
            const unsigned long declared = std::strtoul(msg->content_length->value, nullptr, 10);
            if (declared < n) n = declared;  // RFC 3261 18.3: bytes past the length are not the message's
        }
        if (n > 0 && osip_message_set_body(msg.get(), data + section.body_offset(), n) != OSIP_SUCCESS)
            note("Bad Message Body");
    }
    r.msg = std::move(msg);
    r.fault = fault;
    return r;
}
