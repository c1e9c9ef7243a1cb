#include "engine/sip/sip_uri.h"

#include <cstdlib>

#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

std::string sip_take_osip_text(char* s) {
    std::string out = s ? s : "";
    osip_free(s);
    return out;
}

bool sip_uri_ok(const std::string& uri, std::string* host, int* port) {
    if (uri.empty() || uri.size() > 255) return false;
    for (unsigned char ch : uri)
        if (ch <= 0x20 || ch >= 0x7f || ch == '<' || ch == '>' || ch == '"') return false;
    osip_uri_t* parsed = nullptr;
    if (osip_uri_init(&parsed) != OSIP_SUCCESS) return false;
    const bool ok = osip_uri_parse(parsed, uri.c_str()) == OSIP_SUCCESS && parsed->scheme && parsed->host &&
                    parsed->host[0] != '\0' && osip_strcasecmp(parsed->scheme, "sip") == 0;
    if (ok && host) *host = parsed->host;
    if (ok && port) *port = parsed->port && parsed->port[0] ? std::atoi(parsed->port) : 5060;
    osip_uri_free(parsed);
    return ok;
}

std::string sip_name_addr_uri(const std::string& value) {
    const size_t open = value.find('<');
    const size_t close = value.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return value.substr(0, value.find(';'));
    return value.substr(open + 1, close - open - 1);
}

static std::string uri_text(const osip_uri_t* uri) {
    char* s = nullptr;
    if (uri == nullptr || osip_uri_to_str(uri, &s) != 0) return {};
    return sip_take_osip_text(s);
}

std::string sip_msg_to_tag(const osip_message_t* msg) {
    osip_generic_param_t* tag = nullptr;
    if (msg->to && osip_to_get_tag(msg->to, &tag) == OSIP_SUCCESS && tag && tag->gvalue) return tag->gvalue;
    return {};
}

std::string sip_msg_from_tag(const osip_message_t* msg) {
    osip_generic_param_t* tag = nullptr;
    if (msg->from && osip_from_get_tag(msg->from, &tag) == OSIP_SUCCESS && tag && tag->gvalue) return tag->gvalue;
    return {};
}

std::string sip_msg_to_uri(const osip_message_t* msg) {
    return msg->to ? uri_text(msg->to->url) : std::string();
}

std::string sip_msg_from_uri(const osip_message_t* msg) {
    return msg->from ? uri_text(msg->from->url) : std::string();
}

std::string sip_msg_contact_uri(const osip_message_t* msg) {
    osip_contact_t* c = nullptr;
    if (osip_message_get_contact(msg, 0, &c) < 0 || c == nullptr) return {};
    return uri_text(c->url);
}

std::vector<std::string> sip_msg_record_routes(const osip_message_t* msg) {
    std::vector<std::string> out;
    osip_record_route_t* rr = nullptr;
    for (int i = 0; osip_message_get_record_route(msg, i, &rr) >= 0 && rr; ++i) {
        char* text = nullptr;
        if (osip_record_route_to_str(rr, &text) == OSIP_SUCCESS && text) out.push_back(sip_take_osip_text(text));
    }
    return out;
}
