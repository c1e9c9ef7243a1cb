// A dialog (RFC 3261 section 12) as one side of an INVITE session keeps it:
// the Call-ID and the two tags that name it, both parties' URIs, the remote
// target and route set its requests follow, both CSeq counters, and the
// transport and first hop its requests leave through. It makes the requests
// inside it and screens the ones that arrive. Like all SIP state it is used
// under the endpoint lock. A host name in its target is looked up off the
// worker; until the address is known its requests go to the first hop.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sip/sip_host_lookup.h"
#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_request.h"
#include "engine/sip/sip_transport.h"

class SipDialog {
public:
    SipDialog() = default;

    // The calling side as its INVITE leaves through `tp` towards `hop`: our
    // URI and tag, the peer's URI as target, no remote tag yet, CSeq 1.
    static SipDialog outgoing(std::string call_id, std::string local_uri, std::string local_tag, std::string remote_uri,
                              std::shared_ptr<SipTransport> tp, const sockaddr_in& hop);
    // The called side, from the INVITE that came over `tp` from `hop` and our
    // tag: the peer's tag, URI, target (its Contact) and route set
    // (Record-Route as it stands), and its CSeq as the last one it sent.
    static SipDialog incoming(const osip_message_t* invite, std::string local_tag, std::shared_ptr<SipTransport> tp,
                              const sockaddr_in& hop);

    // The remote side from an answer to our INVITE: its To tag, its Contact
    // as the remote target and its Record-Route, reversed, as the route set.
    void take_answer(const osip_message_t* resp);
    // A redirection: the INVITE goes afresh to `target` (and `hop`), To
    // naming `remote_uri`, without a remote tag or route set.
    void retarget(const std::string& target, const std::string& remote_uri, const sockaddr_in& hop);

    // A received request belongs here when its Call-ID is ours, its To tag
    // ours and its From tag the peer's.
    bool matches(const osip_message_t* req) const;
    // RFC 3261 12.2.2: a request whose CSeq is lower than the last the peer
    // sent is out of order and refused with 500 (the code is returned);
    // otherwise its CSeq becomes the last one and 0 is returned.
    int take_remote_cseq(const osip_message_t* req);

    // A request inside the dialog, or the INVITE that makes it, with a fresh
    // branch: Via, Max-Forwards, From, To, Call-ID, CSeq and the route set
    // (RFC 3261 12.2.1.1).
    SipRequest make_request(const char* method, unsigned cseq) const;
    // Where the next request goes: the first route, else the remote target,
    // else the first hop. A name not looked up yet (or not found) gives the
    // first hop, and its lookup starts here when none has for this name.
    sockaddr_in request_hop();

    unsigned local_cseq() const { return local_cseq_; }
    unsigned next_local_cseq() { return ++local_cseq_; }
    void set_local_cseq(unsigned cseq) { local_cseq_ = cseq; }

    const std::string& call_id() const { return call_id_; }
    const std::string& local_uri() const { return local_uri_; }
    const std::string& remote_uri() const { return remote_uri_; }
    const std::string& local_tag() const { return local_tag_; }
    const std::string& remote_tag() const { return remote_tag_; }
    const std::string& remote_target() const { return remote_target_; }
    const std::vector<std::string>& route_set() const { return route_set_; }
    const std::shared_ptr<SipTransport>& transport() const { return tp_; }
    // Where the INVITE went (and its CANCEL goes), or where it came from.
    const sockaddr_in& first_hop() const { return first_hop_; }

private:
    // The host requests are sent towards (first route, else remote target).
    std::string hop_uri() const;
    // Starts looking the hop's host up when it is a name not looked up yet.
    void look_up_hop();
    void look_up_host(const std::string& host);

    std::string call_id_;
    std::string local_uri_;  // From of our requests, To of theirs
    std::string remote_uri_;
    std::string local_tag_;
    std::string remote_tag_;
    std::string remote_target_;           // Request-URI of requests inside the dialog
    std::vector<std::string> route_set_;  // Route values, in the order requests carry them
    unsigned local_cseq_ = 0;
    std::optional<unsigned long> remote_cseq_;  // none until the peer sends a request
    std::shared_ptr<SipTransport> tp_;
    sockaddr_in first_hop_{};
    // Shared by copies of the dialog that name the same host; replaced when
    // the host changes.
    SipHostLookup hop_lookup_;
};
