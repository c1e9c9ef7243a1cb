#include "engine/sip/sip_auth.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <osipparser2/osip_md5.h>
#include <osipparser2/osip_port.h>

std::string sip_md5_hex(const std::string& text)
{
    osip_MD5_CTX ctx;
    osip_MD5Init(&ctx);
    osip_MD5Update(&ctx, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                   static_cast<unsigned int>(text.size()));
    unsigned char digest[16];
    osip_MD5Final(digest, &ctx);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 32);
}

std::string sip_digest_response(const std::string& user, const std::string& realm, const std::string& password,
                                const std::string& method, const std::string& uri, const std::string& nonce,
                                const std::string& qop, const std::string& nc, const std::string& cnonce)
{
    const std::string ha1 = sip_md5_hex(user + ":" + realm + ":" + password);
    const std::string ha2 = sip_md5_hex(method + ":" + uri);
    if (qop.empty())
        return sip_md5_hex(ha1 + ":" + nonce + ":" + ha2);
    return sip_md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}

std::string sip_unquote(const char* text)
{
    if (text == nullptr)
        return {};
    std::string s(text);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

static const SipCredential* find_credential(const std::vector<SipCredential>& creds, const std::string& realm)
{
    for (const auto& cred : creds)
        if (cred.realm == "*" || strcasecmp(cred.realm.c_str(), realm.c_str()) == 0)
            return &cred;
    return nullptr;
}

// qop-options is a quoted list such as "auth,auth-int"; only "auth" is used.
static bool offers_qop_auth(const std::string& options)
{
    size_t start = 0;
    while (start <= options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string::npos)
            end = options.size();
        std::string item = options.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (strcasecmp(item.c_str(), "auth") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

static std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

static bool add_answer(osip_message_t* retry, const osip_www_authenticate_t* chal, bool proxy,
                       const std::vector<SipCredential>& creds)
{
    if (chal->auth_type == nullptr || strcasecmp(chal->auth_type, "Digest") != 0)
        return false;
    const std::string realm = sip_unquote(chal->realm);
    const std::string algorithm = sip_unquote(chal->algorithm);
    if (!algorithm.empty() && strcasecmp(algorithm.c_str(), "MD5") != 0)
        return false;
    const SipCredential* cred = find_credential(creds, realm);
    if (cred == nullptr)
        return false;

    char* uri_text = nullptr;
    if (osip_uri_to_str(retry->req_uri, &uri_text) != OSIP_SUCCESS || uri_text == nullptr)
        return false;
    const std::string uri(uri_text);
    osip_free(uri_text);

    const std::string nonce = sip_unquote(chal->nonce);
    const bool use_qop = offers_qop_auth(sip_unquote(chal->qop_options));
    const std::string nc = "00000001";
    const std::string cnonce = sip_random_token(16);
    const std::string response = sip_digest_response(cred->username, realm, cred->password, retry->sip_method, uri,
                                                     nonce, use_qop ? "auth" : "", nc, cnonce);

    std::string value = "Digest username=" + quoted(cred->username) + ", realm=" + quoted(realm)
        + ", nonce=" + quoted(nonce) + ", uri=" + quoted(uri) + ", response=" + quoted(response)
        + ", algorithm=MD5";
    if (chal->opaque)
        value += ", opaque=" + quoted(sip_unquote(chal->opaque));
    if (use_qop)
        value += ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
    const int rc = proxy ? osip_message_set_proxy_authorization(retry, value.c_str())
                         : osip_message_set_authorization(retry, value.c_str());
    return rc == OSIP_SUCCESS;
}

static void clear_list(osip_list_t* list, void (*free_fn)(void*))
{
    osip_list_special_free(list, free_fn);
    osip_list_init(list);
}

SipMsgPtr sip_auth_answer_challenge(const osip_message_t* req, const osip_message_t* challenge,
                                    const std::vector<SipCredential>& creds)
{
    if (req == nullptr || challenge == nullptr || !MSG_IS_REQUEST(req))
        return nullptr;
    SipMsgPtr retry = sip_msg_clone(req);
    if (!retry)
        return nullptr;
    clear_list(&retry->authorizations, (void (*)(void*)) & osip_authorization_free);
    clear_list(&retry->proxy_authorizations, (void (*)(void*)) & osip_authorization_free);

    bool answered = false;
    osip_www_authenticate_t* chal = nullptr;
    for (int i = 0; osip_message_get_www_authenticate(challenge, i, &chal) >= 0 && chal; ++i)
        answered |= add_answer(retry.get(), chal, false, creds);
    osip_proxy_authenticate_t* pchal = nullptr;
    for (int i = 0; osip_message_get_proxy_authenticate(challenge, i, &pchal) >= 0 && pchal; ++i)
        answered |= add_answer(retry.get(), pchal, true, creds);
    if (!answered)
        return nullptr;

    // A new transaction: fresh branch, next CSeq.
    osip_via_t* via = nullptr;
    if (osip_message_get_via(retry.get(), 0, &via) >= 0 && via) {
        osip_generic_param_t* branch = nullptr;
        osip_via_param_get_byname(via, const_cast<char*>("branch"), &branch);
        if (branch) {
            osip_free(branch->gvalue);
            branch->gvalue = osip_strdup(sip_new_branch().c_str());
        } else {
            osip_via_set_branch(via, osip_strdup(sip_new_branch().c_str()));
        }
    }
    const long next = std::strtol(retry->cseq->number, nullptr, 10) + 1;
    osip_free(retry->cseq->number);
    retry->cseq->number = osip_strdup(std::to_string(next).c_str());
    osip_message_force_update(retry.get());
    return retry;
}
