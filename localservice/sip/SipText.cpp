#include "localservice/sip/SipText.h"

#include <cstring>
#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace sipservice {

static std::string canonical(const std::string& name) {
    static const std::pair<const char*, const char*> compact[] = {
        {"v", "Via"},     {"f", "From"},           {"t", "To"},           {"i", "Call-ID"},
        {"m", "Contact"}, {"l", "Content-Length"}, {"c", "Content-Type"}, {"k", "Supported"}};
    for (const auto& [shortName, longName] : compact)
        if (strcasecmp(name.c_str(), shortName) == 0) return longName;
    return name;
}

static std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool SipText::isRequest() const {
    return startLine.rfind("SIP/2.0 ", 0) != 0;
}

std::string SipText::method() const {
    if (isRequest()) return startLine.substr(0, startLine.find(' '));
    const auto cseq = header("CSeq");
    if (!cseq) return {};
    const auto sp = cseq->find(' ');
    return sp == std::string::npos ? std::string() : trim(cseq->substr(sp + 1));
}

int SipText::statusCode() const {
    if (isRequest()) return 0;
    return std::atoi(startLine.c_str() + 8);
}

std::optional<std::string> SipText::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

std::vector<std::string> SipText::all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) out.push_back(v);
    return out;
}

std::optional<SipText> parseSipText(const std::string& text) {
    const auto headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    SipText msg;
    msg.body = text.substr(headEnd + 4);
    size_t pos = 0;
    bool first = true;
    while (pos < headEnd) {
        auto eol = text.find("\r\n", pos);
        if (eol == std::string::npos || eol > headEnd) eol = headEnd;
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 2;
        if (first) {
            msg.startLine = line;
            first = false;
            continue;
        }
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !msg.headers.empty()) {
            msg.headers.back().second += " " + trim(line);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) return std::nullopt;
        msg.headers.emplace_back(canonical(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
    }
    if (msg.startLine.empty() || !msg.header("Call-ID") || !msg.header("CSeq") || !msg.header("Via"))
        return std::nullopt;
    return msg;
}

std::string paramOf(const std::string& value, const std::string& name) {
    size_t pos = 0;
    while (pos < value.size()) {
        const auto found = strcasestr(value.c_str() + pos, name.c_str());
        if (found == nullptr) return {};
        const size_t at = static_cast<size_t>(found - value.c_str());
        const size_t after = at + name.size();
        const bool startOk = at == 0 || value[at - 1] == ' ' || value[at - 1] == ',' || value[at - 1] == ';';
        if (startOk && after < value.size() && value[after] == '=') {
            size_t v = after + 1;
            if (v < value.size() && value[v] == '"') {
                const auto close = value.find('"', v + 1);
                return value.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
            }
            const auto end = value.find_first_of(",; ", v);
            return value.substr(v, end == std::string::npos ? std::string::npos : end - v);
        }
        pos = after;
    }
    return {};
}

}  // namespace sipservice
