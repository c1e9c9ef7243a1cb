#pragma once
#include "services/state/SignedRequest.h"

#include <QString>

namespace services {

class ServiceContext;

// The information script "getmsg.php": one signed request for a kind of text
// (6 the server notice; 2, 4, 5, 7 and 8 the More tab's pages) and the text
// of its "1|text" answer, cleaned of the stretches the server marks with a
// backslash and "n".
class MessageRequest {
public:
    // mobile, softid, type, md5 (mobile, type, soft-id), multiAgent, apn, version.
    static SignedRequest request(const ServiceContext& context, int type);
    // The cleaned second field of a "1|..." answer; empty for any other.
    static QString textOf(const QString& reply);
};

}  // namespace services
