// SIP message parse and print on libosip2, plus the header helpers the
// transaction, registration and handler code share.
#pragma once

#include <memory>
#include <string>

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

// Owning handle of a parsed or built message.
struct SipMsgDeleter {
    void operator()(osip_message_t* msg) const { osip_message_free(msg); }
};
using SipMsgPtr = std::unique_ptr<osip_message_t, SipMsgDeleter>;

// Largest message the engine takes in one datagram; longer ones are dropped.
constexpr size_t SIP_MAX_PKT_LEN = 4000;
// Largest message the engine reads at all. Large requests go over TCP (RFC
// 3261 18.1.1), which takes messages up to this length and answers longer
// ones 513.
constexpr size_t SIP_MAX_MSG_LEN = 65536;

// libosip2's global parser tables, built once for the process.
void sip_parser_init_once();

// Parses one message; null for anything that is not a well-formed SIP
// message with Via, From, To, Call-ID and CSeq (CSeq method matching the
// request). A multipart body is dropped unread; the message keeps its
// Content-Type. sip_msg_read (sip_msg_reader.h) also tells what is wrong.
SipMsgPtr sip_msg_parse(const char* data, size_t len);

// Prints the message; empty text when it cannot be printed.
std::string sip_msg_print(osip_message_t* msg);

// The header names of a printed message in their canonical spelling, one
// unpadded Content-Length and the Allow lines joined into one.
std::string sip_canonical_headers(const std::string& text);

SipMsgPtr sip_msg_clone(const osip_message_t* msg);

bool sip_msg_is_request(const osip_message_t* msg);
// Method of a request, or the CSeq method of a response.
std::string sip_msg_method(const osip_message_t* msg);
std::string sip_msg_call_id(const osip_message_t* msg);
std::string sip_msg_top_branch(const osip_message_t* msg);
// "host:port" of the top Via as its sender wrote it (port 5060 when left out),
// host in lower case; empty without a Via.
std::string sip_msg_top_sent_by(const osip_message_t* msg);

// Looks up a header osip keeps in its generic list; null when absent.
const char* sip_msg_header(const osip_message_t* msg, const char* name);
// Replaces (or adds) a generic header.
void sip_msg_set_header(osip_message_t* msg, const char* name, const char* value);

// A response to `req` with Via, From, To, Call-ID and CSeq copied; a To
// tag is added for codes above 100 when the request had none.
SipMsgPtr sip_msg_create_response(const osip_message_t* req, int code, const char* reason = nullptr);

// Random token of the given length from [a-z0-9].
std::string sip_random_token(size_t len);
// "z9hG4bK" followed by a random token: the RFC 3261 magic cookie branch.
std::string sip_new_branch();
