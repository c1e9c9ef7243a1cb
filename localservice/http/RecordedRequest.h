#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace localservice {

using NameValueList = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart upload.
struct UploadedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// Everything a test may want to check about one request, as it arrived.
struct RecordedRequest {
    std::string method;
    std::string path;     // decoded path, without the query
    std::string target;   // the request line's target, query included
    NameValueList query;  // query parameters in order
    NameValueList headers;
    NameValueList fields;  // form fields of a urlencoded body, in order
    std::vector<UploadedPart> parts;
    std::string body;  // raw body
    std::string remoteAddr;
    std::string localAddr;
    int localPort = 0;

    // First value of a form field (or, failing that, of a query parameter).
    std::optional<std::string> field(const std::string& name) const;
    std::string fieldOr(const std::string& name, const std::string& fallback = {}) const;
    // Header lookup ignores case.
    std::optional<std::string> header(const std::string& name) const;
    std::vector<std::string> fieldNames() const;
};

}  // namespace localservice
