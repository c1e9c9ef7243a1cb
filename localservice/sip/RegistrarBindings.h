// What the test registrar holds per address of record: one binding per
// contact URI (URIs compared as RFC 3261 19.1.4 says) with the seconds
// granted, changed by each REGISTER as RFC 3261 10.3 says (an expiry of 0
// removes the contact, "*" with 0 removes all).
// A binding lapses when its seconds have passed (real time).
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace sipservice {

struct RegistrarBinding {
    std::string uri;    // the contact's URI, without the angle brackets
    std::string value;  // the Contact value as given, without its expires parameter
    int expires = 0;    // seconds left
    std::chrono::steady_clock::time_point until;
};

class RegistrarBindings {
public:
    // Applies the Contact header values of one REGISTER (a value may list
    // several contacts). requestExpires is its Expires header (-1 without
    // one: 3600); maxExpires caps what is granted (0: no cap).
    void apply(const std::string& aor, const std::vector<std::string>& contactValues, int requestExpires,
               int maxExpires);
    // Bindings that have not lapsed, in the order they were first made.
    std::vector<RegistrarBinding> of(const std::string& aor) const;

    // One Contact header value cut into its contacts (commas inside angle
    // brackets or quotes do not cut).
    static std::vector<std::string> splitContacts(const std::string& value);

private:
    std::map<std::string, std::vector<RegistrarBinding>> byAor_;
};

}  // namespace sipservice
