// SIP URIs and the message fields a dialog is made of.
#pragma once

#include <string>
#include <vector>

#include <osipparser2/osip_message.h>

// Takes and frees a text osip allocated.
std::string sip_take_osip_text(char* s);
// A SIP URI with a host, and nothing that could end a header line; host and
// port (5060 when absent) when asked for.
bool sip_uri_ok(const std::string& uri, std::string* host, int* port);
// The URI inside a name-addr ("<sip:...;lr>" with or without a display
// name); a bare value up to its first parameter.
std::string sip_name_addr_uri(const std::string& value);

// Fields of a received message; empty when absent.
std::string sip_msg_to_tag(const osip_message_t* msg);
std::string sip_msg_from_tag(const osip_message_t* msg);
std::string sip_msg_to_uri(const osip_message_t* msg);
std::string sip_msg_from_uri(const osip_message_t* msg);
std::string sip_msg_contact_uri(const osip_message_t* msg);
// The Record-Route values of a message, in the order they stand.
std::vector<std::string> sip_msg_record_routes(const osip_message_t* msg);
