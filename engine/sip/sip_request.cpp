#include "engine/sip/sip_request.h"

#include <cstdlib>
#include <strings.h>

void SipRequest::add(std::string name, std::string value) {
    headers_.emplace_back(std::move(name), std::move(value));
}

void SipRequest::set(const std::string& name, std::string value) {
    for (auto& h : headers_) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
            h.second = std::move(value);
            return;
        }
    }
    add(name, std::move(value));
}

void SipRequest::remove(const std::string& name) {
    std::erase_if(headers_, [&](const auto& h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; });
}

const std::string* SipRequest::get(const std::string& name) const {
    for (const auto& h : headers_)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return &h.second;
    return nullptr;
}

std::vector<std::string> SipRequest::all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& h : headers_)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) out.push_back(h.second);
    return out;
}

void SipRequest::set_body(std::string type, std::string body) {
    content_type_ = std::move(type);
    body_ = std::move(body);
}

static size_t branch_pos(const std::string& via, size_t* end) {
    const size_t at = via.find(";branch=");
    if (at == std::string::npos) return std::string::npos;
    const size_t start = at + 8;
    *end = via.find_first_of(";, \t", start);
    if (*end == std::string::npos) *end = via.size();
    return start;
}

std::string SipRequest::branch() const {
    const std::string* via = get("Via");
    size_t end = 0;
    const size_t start = via ? branch_pos(*via, &end) : std::string::npos;
    return start == std::string::npos ? std::string() : via->substr(start, end - start);
}

void SipRequest::set_branch(const std::string& branch) {
    for (auto& h : headers_) {
        if (strcasecmp(h.first.c_str(), "Via") != 0) continue;
        size_t end = 0;
        const size_t start = branch_pos(h.second, &end);
        if (start == std::string::npos)
            h.second += ";branch=" + branch;
        else
            h.second.replace(start, end - start, branch);
        return;
    }
}

unsigned SipRequest::cseq() const {
    const std::string* c = get("CSeq");
    return c ? static_cast<unsigned>(std::strtoul(c->c_str(), nullptr, 10)) : 0;
}

void SipRequest::set_cseq(unsigned number) {
    const std::string* c = get("CSeq");
    const size_t space = c ? c->find(' ') : std::string::npos;
    const std::string method = space == std::string::npos ? method_ : c->substr(space + 1);
    set("CSeq", std::to_string(number) + " " + method);
}

std::string SipRequest::print() const {
    std::string out;
    out.reserve(400 + body_.size());
    out += method_;
    out += ' ';
    out += uri_;
    out += " SIP/2.0\r\n";
    for (const auto& h : headers_) {
        out += h.first;
        out += ": ";
        out += h.second;
        out += "\r\n";
    }
    if (!body_.empty()) {
        out += "Content-Type: ";
        out += content_type_;
        out += "\r\n";
    }
    out += "Content-Length: ";
    out += std::to_string(body_.size());
    out += "\r\n\r\n";
    out += body_;
    return out;
}
