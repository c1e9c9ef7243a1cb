#pragma once
#include <optional>
#include <string>
#include <vector>

#include "localservice/http/RecordedRequest.h"
#include "localservice/http/Reply.h"

namespace localservice {

// What the servers refuse about a request's form before reading it, so a
// client whose content type or field order drifts hears about it.
class BodyRules {
public:
    // A form POST: the form content type, and, when names are given,
    // exactly these fields in this order. Refused with 415 or 400.
    static std::optional<Reply> formRefusal(const RecordedRequest& request,
                                            const std::vector<std::string>& fieldOrder = {});
    // A raw body that names no content type. Refused with 415.
    static std::optional<Reply> rawRefusal(const RecordedRequest& request);
};

}  // namespace localservice
