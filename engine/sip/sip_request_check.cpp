#include "engine/sip/sip_request_check.h"

#include <cstring>
#include <sstream>
#include <strings.h>

const char* const SIP_SUPPORTED_EXTENSIONS = "replaces";

namespace {

constexpr unsigned long kMaxCseq = 2147483647UL;  // 2^31 - 1

// A non-empty run of decimal digits, nothing else, no larger than `max`.
bool parse_decimal(const char* text, unsigned long max, unsigned long* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    unsigned long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        if (value > max)
            return false;
    }
    *out = value;
    return true;
}

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool supported(const std::string& option)
{
    std::stringstream list(SIP_SUPPORTED_EXTENSIONS);
    std::string known;
    while (std::getline(list, known, ','))
        if (strcasecmp(trim(known).c_str(), option.c_str()) == 0)
            return true;
    return false;
}

// Option tags of every Require header the engine does not know, comma separated.
std::string unsupported_requirements(const osip_message_t* req)
{
    std::string out;
    osip_header_t* h = nullptr;
    for (int pos = 0; (pos = osip_message_header_get_byname(req, "Require", pos, &h)) >= 0 && h; ++pos) {
        std::stringstream tags(h->hvalue ? h->hvalue : "");
        std::string tag;
        while (std::getline(tags, tag, ',')) {
            tag = trim(tag);
            if (tag.empty() || supported(tag))
                continue;
            if (!out.empty())
                out += ", ";
            out += tag;
        }
    }
    return out;
}

bool served_scheme(const osip_uri_t* uri)
{
    return uri && uri->scheme && (strcasecmp(uri->scheme, "sip") == 0 || strcasecmp(uri->scheme, "sips") == 0);
}

bool contacts_readable(const osip_message_t* req)
{
    // osip keeps what it could not read as a Contact without a URI ("*" also
    // has none, and is only allowed alone).
    const int count = osip_list_size(&req->contacts);
    for (int i = 0; i < count; ++i) {
        auto* c = static_cast<osip_contact_t*>(osip_list_get(&req->contacts, i));
        if (c == nullptr)
            return false;
        if (c->url == nullptr && !(count == 1 && c->displayname && std::strcmp(c->displayname, "*") == 0))
            return false;
    }
    return true;
}

}  // namespace

long sip_datagram_body_length(const char* data, size_t len)
{
    for (size_t i = 0; i + 1 < len; ++i) {
        if (data[i] != '\n')
            continue;
        if (data[i + 1] == '\n')
            return static_cast<long>(len - (i + 2));
        if (data[i + 1] == '\r' && i + 2 < len && data[i + 2] == '\n')
            return static_cast<long>(len - (i + 3));
    }
    return -1;
}

SipRequestRefusal sip_check_request(const osip_message_t* req, long body_bytes)
{
    SipRequestRefusal r;
    if (req->sip_version == nullptr || strcasecmp(req->sip_version, "SIP/2.0") != 0) {
        r.code = 505;
        return r;
    }
    unsigned long number = 0;
    if (req->cseq == nullptr || !parse_decimal(req->cseq->number, kMaxCseq, &number)) {
        r.code = 400;
        return r;
    }
    if (req->content_length != nullptr) {
        unsigned long declared = 0;
        if (!parse_decimal(req->content_length->value, SIP_MAX_PKT_LEN, &declared)
            || (body_bytes >= 0 && declared > static_cast<unsigned long>(body_bytes))) {
            r.code = 400;
            return r;
        }
    }
    const bool is_ack = std::strcmp(req->sip_method, "ACK") == 0;
    const bool is_cancel = std::strcmp(req->sip_method, "CANCEL") == 0;
    if (std::strcmp(req->sip_method, "REGISTER") == 0 && !contacts_readable(req)) {
        r.code = 400;
        return r;
    }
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
    if (req->content_type && req->content_type->type && strcasecmp(req->content_type->type, "multipart") == 0) {
        r.code = 415;
        return r;
    }
    return r;
}

SipMsgPtr sip_refusal_response(const osip_message_t* req, const SipRequestRefusal& refusal)
{
    SipMsgPtr resp = sip_msg_create_response(req, refusal.code);
    if (!resp)
        return nullptr;
    if (refusal.code == 420)
        osip_message_set_header(resp.get(), "Unsupported", refusal.unsupported.c_str());
    if (refusal.code == 415)
        osip_message_set_accept(resp.get(), "application/sdp");
    osip_message_force_update(resp.get());
    return resp;
}
