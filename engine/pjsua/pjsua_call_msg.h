// SIP message pieces of the INVITE session: URIs, headers, bodies and the
// requests inside a dialog. Everything runs under the endpoint lock.
#pragma once

#include <string>

#include "engine/pjsua/pjsua_call_internal.h"

namespace call_sip {

// Takes and frees a text osip allocated.
std::string osip_text(char* s);
// A SIP URI with a host, and nothing that could end a header line; host and
// port (5060 when absent) when asked for.
bool uri_ok(const std::string& uri, std::string* host, int* port);
std::string uri_user(const std::string& uri);
// Our Contact: the account's user at the transport's address.
std::string make_contact(const CallSlot& call);
std::string local_hdr(const CallSlot& call);
std::string remote_hdr(const CallSlot& call);
// Via, Max-Forwards, From, To, Call-ID and CSeq of a request of the call.
SipRequest call_request(const CallSlot& call, const char* method, const std::string& uri, const std::string& to,
                        unsigned cseq);
// Adds User-Agent and the body (Content-Type and -Length are printed).
void finish(SipRequest& req, const std::string& body, const char* type = "application/sdp");
// A request inside the dialog (BYE, ACK of a 2xx) with a fresh branch: to
// the remote target, through the route set.
SipRequest dialog_request(const CallSlot& call, const char* method, unsigned cseq);
// Where requests inside the dialog go: the first route, else the remote
// target, else where the INVITE went.
sockaddr_in dialog_hop(const CallSlot& call);
// The Record-Route values of a message, in the order they stand.
std::vector<std::string> record_routes_of(const osip_message_t* msg);
// Sends a request through a new client transaction. A 401/407 answer is
// answered once with the account's credentials and the request sent again;
// the handler sees only the last answer. Nothing of the call is kept, so the
// retry still goes out after the call has ended (a BYE).
pj_status_t send_in_tsx(CallSlot& call, SipRequest req, const sockaddr_in& dst,
                        SipTransaction::ResponseHandler handler);
void send_bye(CallSlot& call, const std::vector<std::pair<std::string, std::string>>& headers = {});
std::string to_tag_of(const osip_message_t* msg);
std::string from_tag_of(const osip_message_t* msg);
std::string contact_uri_of(const osip_message_t* msg);
std::string body_of(const osip_message_t* msg);
std::string content_type_of(const osip_message_t* msg);
void set_body(osip_message_t* msg, const std::string& body, const char* type = "application/sdp");
// An answer to the call's INVITE, with our tag and, for 1xx-2xx, our Contact.
SipMsgPtr uas_response(CallSlot& call, int code, const std::string& reason);

}  // namespace call_sip
