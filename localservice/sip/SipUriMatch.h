// Whether two Contact URIs name the same binding, compared as RFC 3261
// 19.1.4 says rather than as text: scheme and host without regard to case,
// user and password exactly, a port only equal to a port, escapes equal to
// the characters they stand for, parameters in any order and compared only
// where both have them, except "transport", "user", "ttl", "method" and
// "maddr", which must match when either has them; headers must all match.
#pragma once

#include <string>

namespace sipservice {

bool sipUrisEquivalent(const std::string& a, const std::string& b);

}  // namespace sipservice
