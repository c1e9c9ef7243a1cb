#include "engine/sip/sip_auth.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <osipparser2/osip_md5.h>
#include <osipparser2/osip_port.h>

std::string sip_md5_hex(const std::string& text) {
    osip_MD5_CTX ctx;
    osip_MD5Init(&ctx);
    osip_MD5Update(&ctx, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                   static_cast<unsigned int>(text.size()));
    unsigned char digest[16];
    osip_MD5Final(digest, &ctx);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 32);
}

std::string sip_digest_response(const std::string& user, const std::string& realm, const std::string& password,
                                const std::string& method, const std::string& uri, const std::string& nonce,
                                const std::string& qop, const std::string& nc, const std::string& cnonce) {
    const std::string ha1 = sip_md5_hex(user + ":" + realm + ":" + password);
    const std::string ha2 = sip_md5_hex(method + ":" + uri);
    if (qop.empty()) return sip_md5_hex(ha1 + ":" + nonce + ":" + ha2);
    return sip_md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}

std::string sip_unquote(const char* text) {
    if (text == nullptr) return {};
    std::string s(text);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

static const SipCredential* find_credential(const std::vector<SipCredential>& creds, const std::string& realm) {
    for (const auto& cred : creds)
        if (cred.realm == "*" || strcasecmp(cred.realm.c_str(), realm.c_str()) == 0) return &cred;
    return nullptr;
}

// qop-options is a quoted list such as "auth,auth-int"; only "auth" is used.
static bool offers_qop_auth(const std::string& options) {
    size_t start = 0;
    while (start <= options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string::npos) end = options.size();
        std::string item = options.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (strcasecmp(item.c_str(), "auth") == 0) return true;
        start = end + 1;
    }
    return false;
}

static std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string SipAuthSession::header_value(Cached& c, const SipRequest& req) {
    char nc[9];
    std::snprintf(nc, sizeof nc, "%08x", ++c.nc);
    const std::string cnonce = sip_random_token(16);
    const std::string response = sip_digest_response(c.cred.username, c.realm, c.cred.password, req.method(), req.uri(),
                                                     c.nonce, c.qop ? "auth" : "", nc, cnonce);
    std::string value = "Digest username=" + quoted(c.cred.username) + ", realm=" + quoted(c.realm) +
                        ", nonce=" + quoted(c.nonce) + ", uri=" + quoted(req.uri()) + ", response=" + quoted(response) +
                        ", algorithm=MD5";
    if (!c.opaque.empty()) value += ", opaque=" + quoted(c.opaque);
    if (c.qop) value += ", qop=auth, nc=" + std::string(nc) + ", cnonce=" + quoted(cnonce);
    return value;
}

bool SipAuthSession::answer(SipRequest& req, const osip_message_t* challenge) {
    if (challenge == nullptr) return false;
    std::vector<Cached> found;
    auto take = [&](const osip_www_authenticate_t* chal, bool proxy) {
        if (chal->auth_type == nullptr || strcasecmp(chal->auth_type, "Digest") != 0) return;
        Cached c;
        c.proxy = proxy;
        c.realm = sip_unquote(chal->realm);
        const std::string algorithm = sip_unquote(chal->algorithm);
        if (!algorithm.empty() && strcasecmp(algorithm.c_str(), "MD5") != 0) return;
        const SipCredential* cred = find_credential(creds_, c.realm);
        if (cred == nullptr) return;
        c.cred = *cred;
        c.nonce = sip_unquote(chal->nonce);
        c.opaque = sip_unquote(chal->opaque);
        c.qop = offers_qop_auth(sip_unquote(chal->qop_options));
        found.push_back(std::move(c));
    };
    osip_www_authenticate_t* chal = nullptr;
    for (int i = 0; osip_message_get_www_authenticate(challenge, i, &chal) >= 0 && chal; ++i) take(chal, false);
    osip_proxy_authenticate_t* pchal = nullptr;
    for (int i = 0; osip_message_get_proxy_authenticate(challenge, i, &pchal) >= 0 && pchal; ++i) take(pchal, true);
    if (found.empty()) return false;
    cached_ = std::move(found);
    req.set_branch(sip_new_branch());
    req.set_cseq(req.cseq() + 1);
    authorize(req);
    return true;
}

void SipAuthSession::authorize(SipRequest& req) {
    req.remove("Authorization");
    req.remove("Proxy-Authorization");
    for (auto& c : cached_) req.add(c.proxy ? "Proxy-Authorization" : "Authorization", header_value(c, req));
}

bool SipAuthSession::is_stale(const osip_message_t* challenge) {
    auto stale = [](const osip_www_authenticate_t* chal) {
        return chal && chal->stale && strcasecmp(sip_unquote(chal->stale).c_str(), "true") == 0;
    };
    osip_www_authenticate_t* chal = nullptr;
    for (int i = 0; osip_message_get_www_authenticate(challenge, i, &chal) >= 0 && chal; ++i)
        if (stale(chal)) return true;
    osip_proxy_authenticate_t* pchal = nullptr;
    for (int i = 0; osip_message_get_proxy_authenticate(challenge, i, &pchal) >= 0 && pchal; ++i)
        if (stale(pchal)) return true;
    return false;
}

bool sip_auth_answer_challenge(SipRequest& req, const osip_message_t* challenge,
                               const std::vector<SipCredential>& creds) {
    SipAuthSession session(creds);
    return session.answer(req, challenge);
}
