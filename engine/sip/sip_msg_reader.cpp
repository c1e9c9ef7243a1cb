#include "engine/sip/sip_msg_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <osipparser2/osip_port.h>

#include "engine/sip/sip_header_section.h"
#include "engine/sip/sip_header_value_check.h"
#include "engine/sip/sip_start_line.h"

namespace {

// Hands one header to libosip2; false when its grammar refuses the value.
bool osip_take(osip_message_t* msg, const std::string& name, const std::string& value) {
    char* n = osip_strdup(name.c_str());
    char* v = osip_strdup(value.c_str());
    const int rc = osip_message_set_multiple_header(msg, n, v);
    osip_free(n);
    osip_free(v);
    return rc >= 0;
}

SipMsgPtr osip_start(const std::string& start_line) {
    osip_message_t* raw = nullptr;
    if (osip_message_init(&raw) != OSIP_SUCCESS) return nullptr;
    SipMsgPtr msg(raw);
    const std::string text = start_line + "\r\n\r\n";
    if (osip_message_parse(raw, text.data(), text.size()) != OSIP_SUCCESS) return nullptr;
    // The empty message got a length of its own; the headers set it.
    osip_content_length_free(raw->content_length);
    raw->content_length = nullptr;
    return msg;
}

// A URI that starts with a scheme (RFC 3986: ALPHA *( ALPHA / DIGIT / "+" /
// "-" / "." ) ":") other than sip and sips.
bool foreign_scheme(const std::string& uri) {
    const size_t colon = uri.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = uri[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    const std::string scheme = uri.substr(0, colon);
    return strcasecmp(scheme.c_str(), "sip") != 0 && strcasecmp(scheme.c_str(), "sips") != 0;
}

}  // namespace

SipReadResult sip_msg_read(const char* data, size_t len) {
    SipReadResult r;
    if (data == nullptr || len == 0 || len > SIP_MAX_MSG_LEN) {
        r.fault = len == 0 ? "Empty Message" : "Message Too Long";
        return r;
    }
    sip_parser_init_once();
    const SipHeaderSection section(data, len);
    if (section.ended()) r.body_bytes = static_cast<long>(len - section.body_offset());
    const SipStartLine start = sip_read_start_line(section.start_line());
    const bool request = start.request;
    if (!start.readable) {
        r.fault = "Malformed Start Line";
        return r;
    }
    std::string fault = start.fault;
    SipMsgPtr msg = osip_start(start.text);
    if (!msg && request) {
        // The Request-URI plays no part in addressing the answer. Its scheme
        // is looked at first: a scheme the engine does not serve is refused
        // 416 for that (RFC 3261 8.2.2.1), however the rest reads.
        const size_t uri_at = start.text.find(' ') + 1;
        const std::string uri = start.text.substr(uri_at, start.text.rfind(' ') - uri_at);
        const bool other_scheme = foreign_scheme(uri);
        if (fault.empty() && !other_scheme) fault = "Bad Request-URI";
        msg = osip_start(start.text.substr(0, uri_at) + (other_scheme ? "unsupported:unreadable " : "sip:invalid ") +
                         start.text.substr(start.text.rfind(' ') + 1));
    }
    if (!msg) {
        r.fault = "Malformed Start Line";
        return r;
    }
    auto note = [&fault](const std::string& what) {
        if (fault.empty()) fault = what;
    };
    note(section.fault());
    if (!section.ended()) note("Header Section Without End");

    bool key_unreadable = false;
    std::vector<std::string> seen;
    for (const SipHeaderField& f : section.fields()) {
        const std::string name = sip_header_long_name(f.name);
        const bool via = name == "Via";
        const bool from_or_to = name == "From" || name == "To";
        const bool key = via || from_or_to || name == "Call-ID" || name == "CSeq";
        if (sip_header_comes_once(f.name)) {
            bool again = false;
            for (const auto& s : seen) again = again || strcasecmp(s.c_str(), name.c_str()) == 0;
            seen.push_back(name);
            if (again) {
                note("Multiple " + name + " Headers");
                continue;
            }
        }
        std::string value;
        std::string bad = sip_check_header_value(f.name, f.value, &value);
        if (bad.empty() && !value.empty() && !osip_take(msg.get(), f.name, value)) bad = "Bad " + name + " Header";
        if (bad.empty()) continue;
        note(bad);
        // The fault is told; what can still be read addresses the answer.
        const std::string plain = from_or_to                               ? sip_name_addr_uri_only(f.value)
                                  : via && osip_list_size(&msg->vias) == 0 ? sip_via_first_tidied(f.value)
                                                                           : std::string();
        if (!plain.empty() && sip_check_header_value(f.name, plain, &value).empty() &&
            osip_take(msg.get(), f.name, value))
            continue;
        // Past the top Via, a Via that cannot be read costs no answer.
        if (key && !(via && osip_list_size(&msg->vias) > 0)) key_unreadable = true;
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
        msg->content_type && msg->content_type->type && strcasecmp(msg->content_type->type, "multipart") == 0;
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
