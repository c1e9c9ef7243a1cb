/*
 * Checks URI syntax without parsing it fully. The name-address wrapper is removed first, then the
 * scheme is matched in any case and parameters and any user part are cut off. Only the host and
 * port are checked in detail.
 */
#include "engine/app/sip_uri_check.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Takes the URI out of "Display <uri>" or "<uri>"; false when the angle
// brackets do not pair up.
bool unwrap_name_addr(const std::string& in, std::string& uri) {
    // "Bob <sip:a@b>" gives "sip:a@b". The '>' must be the last character, so "<sip:a@b> x" fails,
    // and a '>' with no '<' fails too.
    const auto open = in.find('<');
    if (open == std::string::npos) {
        if (in.find('>') != std::string::npos) return false;
        uri = in;
        return true;
    }
    const auto close = in.find('>', open);
    if (close == std::string::npos || close + 1 != in.size()) return false;
    uri = in.substr(open + 1, close - open - 1);
    return true;
}

// A bracketed host may hold only hex digits, ':' and '.', and "[]" is rejected; a plain host
// allows letters, digits, '.', '-' and '_'. A port must be 1 to 5 digits and no greater than
// 65535, so "99999" passes the length check but fails on its value.
bool valid_host_port(const std::string& hp) {
    if (hp.empty()) return false;
    std::string host = hp, port;
    if (hp[0] == '[') {
        const auto end = hp.find(']');
        if (end == std::string::npos || end == 1) return false;
        for (size_t i = 1; i < end; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(hp[i])) && hp[i] != ':' && hp[i] != '.') return false;
        host = hp.substr(0, end + 1);
        const std::string rest = hp.substr(end + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else {
        // Splits at the first colon, so "a:1:2" gives the port "1:2", which fails the digit check.
        const auto colon = hp.find(':');
        if (colon != std::string::npos) {
            host = hp.substr(0, colon);
            port = hp.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty()) return false;
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    }
    if (!port.empty()) {
        if (port.size() > 5) return false;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        if (std::stoul(port) > 65535) return false;
    }
    return true;
}

bool valid_sip_addr(const std::string& uri) {
    size_t scheme_len = 0;
    if (strncasecmp(uri.c_str(), "sip:", 4) == 0)
        scheme_len = 4;
    else if (strncasecmp(uri.c_str(), "sips:", 5) == 0)
        scheme_len = 5;
    else
        return false;
    std::string rest = uri.substr(scheme_len);
    for (char c : rest)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '"') return false;
    // Parameters and headers follow the host part.
    const auto param = rest.find_first_of(";?");
    std::string main = rest.substr(0, param);
    // The last '@' ends the user part, which must be non-empty but is not checked further.
    const auto at = main.rfind('@');
    if (at != std::string::npos) {
        if (at == 0) return false;
        main = main.substr(at + 1);
    }
    return valid_host_port(main);
}

bool valid_tel(const std::string& uri) {
    // "tel:" alone fails; after it only hex digits and the listed punctuation are accepted.
    if (strncasecmp(uri.c_str(), "tel:", 4) != 0 || uri.size() == 4) return false;
    for (size_t i = 4; i < uri.size(); ++i) {
        const char c = uri[i];
        if (!std::isxdigit(static_cast<unsigned char>(c)) && !std::strchr("+-.()*#;=", c)) return false;
    }
    return true;
}

}  // namespace

bool app_is_valid_sip_uri(const char* text) {
    if (!text) return false;
    std::string uri;
    return unwrap_name_addr(text, uri) && valid_sip_addr(uri);
}

bool app_is_valid_call_uri(const char* text) {
    if (!text) return false;
    std::string uri;
    if (!unwrap_name_addr(text, uri)) return false;
    return valid_sip_addr(uri) || valid_tel(uri);
}
