#include "engine/sip/sip_default_handler.h"

#include <cstdlib>
#include <cstring>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_version.h"

static const char* THIS_FILE = "pjsua_app";

static long parse_expiry(const char* text, long fallback) {
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value < 0) return fallback;
    return value;
}

SipMsgPtr sip_simple_registrar_response(const osip_message_t* req) {
    SipMsgPtr resp = sip_msg_create_response(req, 200);
    if (!resp) return nullptr;
    osip_header_t* expires_hdr = nullptr;
    osip_message_get_expires(req, 0, &expires_hdr);
    const long request_expiry = parse_expiry(expires_hdr ? expires_hdr->hvalue : nullptr, 3600);
    osip_contact_t* contact = nullptr;
    for (int i = 0; osip_message_get_contact(req, i, &contact) >= 0 && contact; ++i) {
        if (contact->url == nullptr) continue;  // "*"
        osip_generic_param_t* param = nullptr;
        osip_contact_param_get_byname(contact, const_cast<char*>("expires"), &param);
        const long expiry = param ? parse_expiry(param->gvalue, request_expiry) : request_expiry;
        if (expiry <= 0) continue;
        osip_contact_t* copy = nullptr;
        if (osip_contact_clone(contact, &copy) != OSIP_SUCCESS) continue;
        osip_generic_param_t* old = nullptr;
        osip_contact_param_get_byname(copy, const_cast<char*>("expires"), &old);
        if (old) {
            osip_free(old->gvalue);
            old->gvalue = osip_strdup(std::to_string(expiry).c_str());
        } else {
            osip_contact_param_add(copy, osip_strdup("expires"), osip_strdup(std::to_string(expiry).c_str()));
        }
        osip_list_add(&resp->contacts, copy, -1);
    }
    osip_message_set_header(resp.get(), "Server", "pjsua simple registrar");
    osip_message_force_update(resp.get());
    return resp;
}

// Methods of RFC 3261 and its registered extensions. One the engine does
// not know at all is 501 (RFC 3261 21.5.2); one it knows but does not take
// is 405 with Allow (21.4.6).
static bool known_method(const char* method) {
    static const char* const kKnown[] = {"INVITE", "ACK",   "BYE",       "CANCEL", "REGISTER", "OPTIONS", "INFO",
                                         "UPDATE", "PRACK", "SUBSCRIBE", "NOTIFY", "REFER",    "MESSAGE", "PUBLISH"};
    for (const char* known : kKnown)
        if (std::strcmp(method, known) == 0) return true;
    return false;
}

// Every answer here follows from the request alone, so none keeps a
// transaction: a retransmission is simply answered again.
static bool default_on_rx_request(SipEndpoint* endpt, pjsip_rx_data* rdata) {
    const char* method = rdata->msg->sip_method;
    if (std::strcmp(method, "ACK") == 0) return true;
    SipMsgPtr resp;
    if (std::strcmp(method, "REGISTER") == 0) {
        resp = sip_simple_registrar_response(rdata->msg);
    } else {
        const bool notify = std::strcmp(method, "NOTIFY") == 0;
        const bool known = known_method(method);
        resp = sip_msg_create_response(rdata->msg, notify ? 400 : known ? 405 : 501);
        if (resp) {
            if (!notify && known) osip_message_set_allow(resp.get(), endpt->allow.c_str());
            const std::string ua = std::string("PJSUA v") + sip_lib_version() + "/" + sip_system_name();
            osip_message_set_header(resp.get(), "User-Agent", ua.c_str());
        }
    }
    if (!resp) {
        PJ_LOG(1, (THIS_FILE, "Unable to create response"));
        return true;
    }
    endpt->respond_stateless(rdata, std::move(resp));
    return true;
}

std::unique_ptr<pjsip_module> sip_default_handler_create(SipEndpoint* endpt) {
    auto mod = std::make_unique<pjsip_module>();
    mod->name = "mod-default-handler";
    mod->priority = SIP_DEFAULT_HANDLER_PRIORITY;
    mod->on_rx_request = [endpt](pjsip_rx_data* rdata) { return default_on_rx_request(endpt, rdata); };
    return mod;
}
