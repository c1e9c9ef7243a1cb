// SIP message pieces of the INVITE session: URIs, headers, bodies and the
// requests inside a dialog. Everything runs under the endpoint lock.
#pragma once

#include <string>

#include "engine/pjsua/pjsua_call_internal.h"

namespace call_sip {

std::string uri_user(const std::string& uri);
// Our Contact in the call's dialog: the user of `identity_uri` at the
// transport's address (or the one the account registered).
std::string make_contact(pjsua_acc_id acc_id, const std::string& identity_uri, const SipDialog& dialog);
// Adds User-Agent and the body (Content-Type and -Length are printed).
void finish(SipRequest& req, const std::string& body, const char* type = "application/sdp");
// A request inside the call's dialog (BYE, ACK of a 2xx), with User-Agent.
SipRequest dialog_request(const CallSlot& call, const char* method, unsigned cseq);
// Sends a request through a new client transaction. A 401/407 answer is
// answered once with the account's credentials and the request sent again;
// the handler sees only the last answer. Nothing of the call is kept, so the
// retry still goes out after the call has ended (a BYE).
pj_status_t send_in_tsx(CallSlot& call, SipRequest req, const sockaddr_in& dst,
                        SipTransaction::ResponseHandler handler);
void send_bye(CallSlot& call, const std::vector<std::pair<std::string, std::string>>& headers = {});
std::string body_of(const osip_message_t* msg);
std::string content_type_of(const osip_message_t* msg);
void set_body(osip_message_t* msg, const std::string& body, const char* type = "application/sdp");
// An answer to the call's INVITE, with our tag and, for 1xx-2xx, our Contact.
SipMsgPtr uas_response(CallSlot& call, int code, const std::string& reason);

}  // namespace call_sip
