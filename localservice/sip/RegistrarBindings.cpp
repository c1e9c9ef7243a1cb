#include "localservice/sip/RegistrarBindings.h"

#include <algorithm>
#include <cstdlib>

#include "localservice/sip/SipText.h"
#include "localservice/sip/SipUriMatch.h"

namespace sipservice {

namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string uriOf(const std::string& contact) {
    const auto open = contact.find('<');
    if (open != std::string::npos) {
        const auto close = contact.find('>', open);
        return contact.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    return trimmed(contact.substr(0, contact.find(';')));
}

// The contact with its expires parameter (and the blanks around) taken out.
std::string withoutExpires(const std::string& contact) {
    const auto close = contact.find('>');
    const auto from = close == std::string::npos ? 0 : close;
    const auto at = contact.find(";expires=", from);
    if (at == std::string::npos) return contact;
    const auto end = contact.find(';', at + 1);
    return contact.substr(0, at) + (end == std::string::npos ? std::string() : contact.substr(end));
}

}  // namespace

std::vector<std::string> RegistrarBindings::splitContacts(const std::string& value) {
    std::vector<std::string> out;
    std::string current;
    bool inAngle = false;
    bool inQuote = false;
    for (char ch : value) {
        if (ch == '"' && !inAngle)
            inQuote = !inQuote;
        else if (ch == '<' && !inQuote)
            inAngle = true;
        else if (ch == '>' && !inQuote)
            inAngle = false;
        if (ch == ',' && !inAngle && !inQuote) {
            out.push_back(trimmed(current));
            current.clear();
            continue;
        }
        current += ch;
    }
    out.push_back(trimmed(current));
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
    return out;
}

void RegistrarBindings::apply(const std::string& aor, const std::vector<std::string>& contactValues, int requestExpires,
                              int maxExpires) {
    auto& held = byAor_[aor];
    const auto now = std::chrono::steady_clock::now();
    held.erase(std::remove_if(held.begin(), held.end(), [&](const RegistrarBinding& b) { return b.until <= now; }),
               held.end());
    const int defaultExpires = requestExpires >= 0 ? requestExpires : 3600;
    for (const auto& value : contactValues) {
        for (const auto& contact : splitContacts(value)) {
            if (contact == "*") {
                if (defaultExpires == 0) held.clear();
                continue;
            }
            int expires = defaultExpires;
            const auto close = contact.find('>');
            const std::string own = paramOf(close == std::string::npos ? contact : contact.substr(close), "expires");
            if (!own.empty()) expires = std::atoi(own.c_str());
            if (expires > 0 && maxExpires > 0) expires = std::min(expires, maxExpires);
            const std::string uri = uriOf(contact);
            auto it = std::find_if(held.begin(), held.end(),
                                   [&](const RegistrarBinding& b) { return sipUrisEquivalent(b.uri, uri); });
            if (expires <= 0) {
                if (it != held.end()) held.erase(it);
            } else if (it != held.end()) {
                // The refresh may spell the URI another way; answer with its spelling.
                it->uri = uri;
                it->value = withoutExpires(contact);
                it->expires = expires;
                it->until = now + std::chrono::seconds(expires);
            } else {
                held.push_back({uri, withoutExpires(contact), expires, now + std::chrono::seconds(expires)});
            }
        }
    }
}

std::vector<RegistrarBinding> RegistrarBindings::of(const std::string& aor) const {
    std::vector<RegistrarBinding> out;
    const auto it = byAor_.find(aor);
    if (it == byAor_.end()) return out;
    const auto now = std::chrono::steady_clock::now();
    for (RegistrarBinding b : it->second) {
        if (b.until <= now) continue;
        const auto left = std::chrono::ceil<std::chrono::seconds>(b.until - now).count();
        b.expires = static_cast<int>(left);
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace sipservice
