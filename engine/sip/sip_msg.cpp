#include "engine/sip/sip_msg.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <random>

#include "engine/sip/sip_msg_reader.h"

#include <osipparser2/osip_port.h>

static void quiet_trace(const char*, int, osip_trace_level_t, const char*, va_list) {}

void sip_parser_init_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        parser_init();
        // Malformed input is normal on the wire; the engine logs it itself.
        osip_trace_initialize_func(END_TRACE_LEVEL, &quiet_trace);
        for (int level = 0; level < END_TRACE_LEVEL; ++level)
            osip_trace_disable_level(static_cast<osip_trace_level_t>(level));
    });
}

SipMsgPtr sip_msg_parse(const char* data, size_t len) {
    SipReadResult read = sip_msg_read(data, len);
    if (!read.fault.empty()) return nullptr;
    return std::move(read.msg);
}

std::string sip_msg_print(osip_message_t* msg) {
    if (msg == nullptr) return {};
    osip_message_force_update(msg);
    char* text = nullptr;
    size_t len = 0;
    if (osip_message_to_str(msg, &text, &len) != OSIP_SUCCESS || text == nullptr) return {};
    std::string out(text, len);
    osip_free(text);
    return sip_canonical_headers(out);
}

// libosip2 keeps the headers it does not know by their lowercased name and
// prints a padded Content-Length and one Allow line per method; peers expect
// the RFC 3261 spelling.
std::string sip_canonical_headers(const std::string& text) {
    static const char* const kNames[] = {
        "Accept",
        "Accept-Encoding",
        "Accept-Language",
        "Alert-Info",
        "Allow",
        "Authorization",
        "Call-ID",
        "Call-Info",
        "Contact",
        "Content-Disposition",
        "Content-Encoding",
        "Content-Language",
        "Content-Length",
        "Content-Type",
        "CSeq",
        "Date",
        "Error-Info",
        "Expires",
        "From",
        "In-Reply-To",
        "Max-Forwards",
        "Min-Expires",
        "MIME-Version",
        "Organization",
        "Priority",
        "Proxy-Authenticate",
        "Proxy-Authorization",
        "Proxy-Require",
        "Record-Route",
        "Reply-To",
        "Require",
        "Retry-After",
        "Route",
        "Server",
        "Subject",
        "Supported",
        "Timestamp",
        "To",
        "Unsupported",
        "User-Agent",
        "Via",
        "Warning",
        "WWW-Authenticate",
    };
    const size_t head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::string allow;
    size_t allow_at = std::string::npos;
    size_t pos = 0;
    while (pos < head_end) {
        size_t eol = text.find("\r\n", pos);
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 2;
        const size_t colon = line.find(':');
        if (out.empty() || colon == std::string::npos) {
            out += line + "\r\n";
            continue;
        }
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        for (const char* known : kNames)
            if (strcasecmp(known, name.c_str()) == 0) name = known;
        if (name == "Allow") {
            if (allow_at == std::string::npos) {
                allow_at = out.size();
                allow = value;
            } else {
                allow += ", " + value;
            }
            continue;
        }
        out += name + ": " + value + "\r\n";
    }
    if (allow_at != std::string::npos) out.insert(allow_at, "Allow: " + allow + "\r\n");
    out.append(text, head_end + 2, std::string::npos);
    return out;
}

SipMsgPtr sip_msg_clone(const osip_message_t* msg) {
    osip_message_t* copy = nullptr;
    if (msg == nullptr || osip_message_clone(msg, &copy) != OSIP_SUCCESS) return nullptr;
    return SipMsgPtr(copy);
}

bool sip_msg_is_request(const osip_message_t* msg) {
    return MSG_IS_REQUEST(msg);
}

std::string sip_msg_method(const osip_message_t* msg) {
    if (MSG_IS_REQUEST(msg) && msg->sip_method) return msg->sip_method;
    if (msg->cseq && msg->cseq->method) return msg->cseq->method;
    return {};
}

std::string sip_msg_call_id(const osip_message_t* msg) {
    if (msg->call_id == nullptr) return {};
    std::string id = msg->call_id->number ? msg->call_id->number : "";
    if (msg->call_id->host) {
        id += '@';
        id += msg->call_id->host;
    }
    return id;
}

std::string sip_msg_top_branch(const osip_message_t* msg) {
    osip_via_t* via = nullptr;
    if (osip_message_get_via(msg, 0, &via) < 0 || via == nullptr) return {};
    osip_generic_param_t* branch = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("branch"), &branch);
    if (branch == nullptr || branch->gvalue == nullptr) return {};
    return branch->gvalue;
}

std::string sip_msg_top_sent_by(const osip_message_t* msg) {
    osip_via_t* via = nullptr;
    if (osip_message_get_via(msg, 0, &via) < 0 || via == nullptr || via->host == nullptr) return {};
    std::string out = via->host;
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out += ':';
    out += (via->port && via->port[0]) ? via->port : "5060";
    return out;
}

const char* sip_msg_header(const osip_message_t* msg, const char* name) {
    osip_header_t* hdr = nullptr;
    if (osip_message_header_get_byname(msg, name, 0, &hdr) < 0 || hdr == nullptr) return nullptr;
    return hdr->hvalue ? hdr->hvalue : "";
}

void sip_msg_set_header(osip_message_t* msg, const char* name, const char* value) {
    osip_header_t* hdr = nullptr;
    int pos = osip_message_header_get_byname(msg, name, 0, &hdr);
    if (pos >= 0 && hdr != nullptr) {
        osip_free(hdr->hvalue);
        hdr->hvalue = osip_strdup(value);
        osip_message_force_update(msg);
        return;
    }
    osip_message_set_header(msg, name, value);
}

SipMsgPtr sip_msg_create_response(const osip_message_t* req, int code, const char* reason) {
    osip_message_t* raw = nullptr;
    if (osip_message_init(&raw) != OSIP_SUCCESS) return nullptr;
    SipMsgPtr resp(raw);
    osip_message_set_version(raw, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(raw, code);
    const char* phrase = reason ? reason : osip_message_get_reason(code);
    osip_message_set_reason_phrase(raw, osip_strdup(phrase ? phrase : "Unknown"));
    if (osip_list_clone(&req->vias, &raw->vias, (int (*)(void*, void**)) & osip_via_clone) != OSIP_SUCCESS)
        return nullptr;
    if (osip_from_clone(req->from, &raw->from) != OSIP_SUCCESS || osip_to_clone(req->to, &raw->to) != OSIP_SUCCESS ||
        osip_call_id_clone(req->call_id, &raw->call_id) != OSIP_SUCCESS ||
        osip_cseq_clone(req->cseq, &raw->cseq) != OSIP_SUCCESS)
        return nullptr;
    osip_generic_param_t* tag = nullptr;
    if (code > 100 && osip_to_get_tag(raw->to, &tag) != OSIP_SUCCESS)
        osip_to_set_tag(raw->to, osip_strdup(sip_random_token(16).c_str()));
    osip_message_force_update(raw);
    return resp;
}

std::string sip_random_token(size_t len) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 2);
    std::string out(len, 'a');
    for (auto& c : out) c = alphabet[pick(gen)];
    return out;
}

std::string sip_new_branch() {
    return "z9hG4bK" + sip_random_token(24);
}
