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
std::string via_line(const CallSlot& call, const std::string& branch);
std::string local_hdr(const CallSlot& call);
std::string remote_hdr(const CallSlot& call);
// Adds User-Agent, Content-Type (with a body), Content-Length and the body.
std::string finish(std::string text, const std::string& body, const char* type = "application/sdp");
// A request inside the dialog (BYE, ACK of a 2xx) with a fresh branch.
std::string dialog_request(const CallSlot& call, const char* method, unsigned cseq);
// Sends request text through a new client transaction to the call's hop.
pj_status_t send_in_tsx(CallSlot& call, const std::string& text, SipTransaction::ResponseHandler handler);
void send_bye(CallSlot& call);
std::string to_tag_of(const osip_message_t* msg);
std::string from_tag_of(const osip_message_t* msg);
std::string contact_uri_of(const osip_message_t* msg);
std::string body_of(const osip_message_t* msg);
std::string content_type_of(const osip_message_t* msg);
void set_body(osip_message_t* msg, const std::string& body, const char* type = "application/sdp");
// An answer to the call's INVITE, with our tag and, for 1xx-2xx, our Contact.
SipMsgPtr uas_response(CallSlot& call, int code, const std::string& reason);

}  // namespace call_sip
