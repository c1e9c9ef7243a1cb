// An outgoing request as the engine builds it: request line, header lines in
// the order they are added (names in their canonical form) and a body. It is
// printed once, when a transaction sends it; retries, CANCEL and the ACK of
// a non-2xx answer are made from it without parsing anything back.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SipRequest {
public:
    SipRequest() = default;
    SipRequest(std::string method, std::string uri) : method_(std::move(method)), uri_(std::move(uri)) {}

    const std::string& method() const { return method_; }
    const std::string& uri() const { return uri_; }

    // Appends a header line.
    void add(std::string name, std::string value);
    // Replaces the first header of that name (or appends it).
    void set(const std::string& name, std::string value);
    // Removes every header of that name.
    void remove(const std::string& name);
    // Value of the first header of that name (case-insensitive), or null.
    const std::string* get(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;

    void set_body(std::string type, std::string body);
    const std::string& body() const { return body_; }

    // The branch of the top Via, and its replacement.
    std::string branch() const;
    void set_branch(const std::string& branch);
    // The number of the CSeq header; set_cseq keeps the method.
    unsigned cseq() const;
    void set_cseq(unsigned number);

    // The request as sent: "Content-Length" computed, "Content-Type" from set_body.
    std::string print() const;

private:
    std::string method_;
    std::string uri_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string content_type_;
    std::string body_;
};
