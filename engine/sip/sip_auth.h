// Digest authentication (RFC 2617, MD5, qop "auth") of outgoing requests.
#pragma once

#include <string>
#include <vector>

#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_request.h"

struct SipCredential {
    std::string realm;  // "*" answers any realm
    std::string username;
    std::string password;  // plain text, held only in memory
};

// Lowercase hex MD5 of the text.
std::string sip_md5_hex(const std::string& text);

// Digest response value for the given parameters. With an empty qop the
// RFC 2069 form is used.
std::string sip_digest_response(const std::string& user, const std::string& realm, const std::string& password,
                                const std::string& method, const std::string& uri, const std::string& nonce,
                                const std::string& qop, const std::string& nc, const std::string& cnonce);

// Removes surrounding double quotes, if any.
std::string sip_unquote(const char* text);

// The digest state of one stream of requests (a registration, a call): the
// challenges last answered and their nonce count, so that a refresh or a
// request inside the dialog carries credentials at once instead of costing
// a 401 round trip.
class SipAuthSession {
public:
    SipAuthSession() = default;
    explicit SipAuthSession(std::vector<SipCredential> creds) : creds_(std::move(creds)) {}

    // Turns `req` (the request that drew the 401/407 `challenge`) into its
    // retry: a new Via branch, CSeq + 1 and one Authorization (or
    // Proxy-Authorization) per challenge whose realm a credential names
    // (case-insensitively). False when no challenge can be answered (unknown
    // realm, non-MD5 algorithm); `req` is then unchanged.
    bool answer(SipRequest& req, const osip_message_t* challenge);
    // Adds the credentials of the challenges last answered to a new
    // request, the nonce count advanced; nothing before any challenge.
    void authorize(SipRequest& req);
    // True when a challenge says the nonce we used has only gone stale.
    static bool is_stale(const osip_message_t* challenge);

private:
    struct Cached {
        bool proxy = false;
        std::string realm;
        std::string nonce;
        std::string opaque;
        bool qop = false;
        SipCredential cred;
        unsigned nc = 0;
    };
    std::string header_value(Cached& c, const SipRequest& req);

    std::vector<SipCredential> creds_;
    std::vector<Cached> cached_;
};

// One-off answer to a challenge (no state kept); see SipAuthSession::answer.
bool sip_auth_answer_challenge(SipRequest& req, const osip_message_t* challenge,
                               const std::vector<SipCredential>& creds);
