#include "engine/sip/sip_request_check.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <strings.h>

const char* const SIP_SUPPORTED_EXTENSIONS = "replaces";

namespace {

constexpr unsigned long kMaxCseq = 2147483647UL;  // 2^31 - 1

// A non-empty run of decimal digits, nothing else, no larger than `max`.
bool parse_decimal(const char* text, unsigned long max, unsigned long* out) {
    if (text == nullptr || *text == '\0') return false;
    unsigned long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        if (value > max) return false;
    }
    *out = value;
    return true;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool supported(const std::string& option) {
    std::stringstream list(SIP_SUPPORTED_EXTENSIONS);
    std::string known;
    while (std::getline(list, known, ','))
        if (strcasecmp(trim(known).c_str(), option.c_str()) == 0) return true;
    return false;
}

// Option tags of every Require header the engine does not know, comma separated.
std::string unsupported_requirements(const osip_message_t* req) {
    std::string out;
    osip_header_t* h = nullptr;
    for (int pos = 0; (pos = osip_message_header_get_byname(req, "Require", pos, &h)) >= 0 && h; ++pos) {
        std::stringstream tags(h->hvalue ? h->hvalue : "");
        std::string tag;
        while (std::getline(tags, tag, ',')) {
            tag = trim(tag);
            if (tag.empty() || supported(tag)) continue;
            if (!out.empty()) out += ", ";
            out += tag;
        }
    }
    return out;
}

bool served_scheme(const osip_uri_t* uri) {
    return uri && uri->scheme && (strcasecmp(uri->scheme, "sip") == 0 || strcasecmp(uri->scheme, "sips") == 0);
}

// Methods whose body the engine reads as a session description.
bool body_is_offer(const char* method) {
    return std::strcmp(method, "INVITE") == 0 || std::strcmp(method, "UPDATE") == 0;
}

bool has_body(const osip_message_t* req) {
    if (osip_list_size(&req->bodies) > 0) return true;
    return req->content_length && req->content_length->value &&
           std::strtoul(req->content_length->value, nullptr, 10) > 0;
}

// RFC 3261 8.2.3: a body of a type or coding the engine cannot read is
// refused before anything reads it.
bool body_unreadable(const osip_message_t* req) {
    const osip_content_type_t* type = req->content_type;
    if (type && type->type && strcasecmp(type->type, "multipart") == 0) return true;
    if (!body_is_offer(req->sip_method)) return false;
    const int codings = osip_list_size(&req->content_encodings);
    for (int i = 0; i < codings; ++i) {
        auto* coding = static_cast<const osip_content_length_t*>(osip_list_get(&req->content_encodings, i));
        if (coding && coding->value && strcasecmp(trim(coding->value).c_str(), "identity") != 0) return true;
    }
    if (!has_body(req) || type == nullptr) return false;
    return !(type->type && type->subtype && strcasecmp(type->type, "application") == 0 &&
             strcasecmp(type->subtype, "sdp") == 0);
}

// Whether the comma-separated list names the method; methods are
// case-sensitive. Read in place: every request passes here.
bool method_taken(const char* method, std::string_view allow) {
    if (std::strcmp(method, "REGISTER") == 0) return true;
    const std::string_view wanted(method);
    while (!allow.empty()) {
        const size_t comma = allow.find(',');
        std::string_view item = allow.substr(0, comma);
        allow = comma == std::string_view::npos ? std::string_view() : allow.substr(comma + 1);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item == wanted) return true;
    }
    return false;
}

}  // namespace

SipRequestRefusal sip_check_request(const osip_message_t* req, long body_bytes, const std::string& allow) {
    SipRequestRefusal r;
    if (req->sip_version == nullptr || strcasecmp(req->sip_version, "SIP/2.0") != 0) {
        r.code = 505;
        return r;
    }
    unsigned long number = 0;
    if (req->cseq == nullptr || !parse_decimal(req->cseq->number, kMaxCseq, &number)) {
        r.code = 400;
        r.reason = "Bad CSeq Header";
        return r;
    }
    if (req->content_length != nullptr) {
        unsigned long declared = 0;
        if (!parse_decimal(req->content_length->value, 4294967295UL, &declared)) {
            r.code = 400;
            r.reason = "Bad Content-Length Header";
            return r;
        }
        if (declared > SIP_MAX_MSG_LEN || (body_bytes >= 0 && declared > static_cast<unsigned long>(body_bytes))) {
            r.code = 400;
            r.reason = "Content-Length Beyond the Message";
            return r;
        }
    }
    // RFC 3261 8.2.1: the method comes first. One the engine does not take
    // goes on to be refused for it (405 or 501), whatever follows. (An
    // INVITE without Contact, RFC 2543's form, is taken: its answers follow
    // its Via.)
    if (!method_taken(req->sip_method, allow)) return r;
    const bool is_ack = std::strcmp(req->sip_method, "ACK") == 0;
    const bool is_cancel = std::strcmp(req->sip_method, "CANCEL") == 0;
    if (!served_scheme(req->req_uri)) {
        r.code = 416;
        return r;
    }
    if (!is_ack && !is_cancel) {
        r.unsupported = unsupported_requirements(req);
        if (!r.unsupported.empty()) {
            r.code = 420;
            return r;
        }
    }
    if (body_unreadable(req)) {
        r.code = 415;
        return r;
    }
    return r;
}

SipMsgPtr sip_refusal_response(const osip_message_t* req, const SipRequestRefusal& refusal) {
    SipMsgPtr resp =
        sip_msg_create_response(req, refusal.code, refusal.reason.empty() ? nullptr : refusal.reason.c_str());
    if (!resp) return nullptr;
    if (refusal.code == 420) osip_message_set_header(resp.get(), "Unsupported", refusal.unsupported.c_str());
    if (refusal.code == 415) {
        osip_message_set_accept(resp.get(), "application/sdp");
        osip_message_set_accept_encoding(resp.get(), "identity");
    }
    osip_message_force_update(resp.get());
    return resp;
}
