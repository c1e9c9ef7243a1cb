// Digest authentication (RFC 2617, MD5, qop "auth") of outgoing requests.
#pragma once

#include <string>
#include <vector>

#include "engine/sip/sip_msg.h"

struct SipCredential {
    std::string realm;    // "*" answers any realm
    std::string username;
    std::string password; // plain text, held only in memory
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

// Builds the retry of `req` answering the 401/407 `challenge`: a copy with a
// new Via branch, CSeq + 1 and an Authorization (or Proxy-Authorization)
// header per challenge whose realm a credential names (case-insensitively).
// Null when no challenge can be answered (unknown realm, non-MD5 algorithm).
SipMsgPtr sip_auth_answer_challenge(const osip_message_t* req, const osip_message_t* challenge,
                                    const std::vector<SipCredential>& creds);
