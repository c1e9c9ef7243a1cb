#pragma once
#include <string>

#include "localservice/http/RecordedRequest.h"

namespace localservice {

// application/x-www-form-urlencoded, keeping the order of the fields.
class FormCodec {
public:
    static std::string decodeComponent(const std::string& text);  // "+" is a blank
    static std::string encodeComponent(const std::string& text);
    static NameValueList decode(const std::string& body);
    static std::string encode(const NameValueList& fields);
};

}  // namespace localservice
