// State of the call slots and the INVITE session steps shared by the call
// API and the session code. Everything runs under the endpoint lock.
#pragma once

#include <netinet/in.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/pj_clock.h"
#include "engine/pjsua/pjsua_call.h"
#include "engine/sip/sip_module.h"
#include "engine/base/pj_timer.h"
#include "engine/sip/sip_auth.h"
#include "engine/sip/sip_dialog.h"
#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_request.h"
#include "engine/sip/sip_transaction.h"

struct CallSlot {
    int index = 0;
    bool in_use = false;
    unsigned long generation = 0;  // tells answers to an older call apart
    pjsua_acc_id acc_id = PJSUA_INVALID_ID;
    pjsip_role_e role = PJSIP_ROLE_UAC;
    pjsip_inv_state state = PJSIP_INV_STATE_NULL;
    int last_status = 0;
    std::string last_status_text;
    void* user_data = nullptr;
    pj_time_val start_time{};
    pj_time_val connect_time{};

    SipDialog dialog;
    std::string contact;  // our Contact header value

    // Outgoing side.
    SipRequest uac_invite;  // the INVITE last sent
    std::shared_ptr<SipTransaction> invite_tsx;
    std::string offer;  // our SDP offer
    bool provisional_seen = false;
    bool cancel_pending = false;  // hang-up before any provisional answer
    bool cancel_sent = false;
    pj_timer_entry cancel_timer{};  // 64*T1 after the CANCEL: the INVITE ends with or without its 487
    bool auth_tried = false;
    int redirects = 0;
    std::string ack_text;  // the ACK of the 2xx, resent for its retransmissions
    // Dialogs a forking proxy made with further 2xx answers to our INVITE:
    // each was acknowledged and ended with a BYE; its ACK, by the remote
    // tag, goes again to its retransmissions.
    struct ForkedDialog {
        std::string ack_text;
        sockaddr_in hop{};
    };
    std::map<std::string, ForkedDialog> forked;

    // Incoming side.
    SipMsgPtr invite;  // the INVITE received, with our To tag
    std::shared_ptr<SipTransaction> uas_tsx;
    std::string answer;  // our SDP answer to the INVITE's offer
    bool offer_in_invite = false;

    bool media_active = false;
};

struct pjsua_call_data {
    CallSlot slots[PJSUA_MAX_CALLS];
    unsigned long generation = 0;
    std::unique_ptr<pjsip_module> module;
    bool media_started = false;
    media::SoundDeviceFactory snd_factory;
};

extern pjsua_call_data pjsua_calls;

CallSlot* call_alloc();
CallSlot* call_find(const std::string& call_id);
// The call whose dialog a received request belongs to.
CallSlot* call_find_dialog(const osip_message_t* req);
void call_release(CallSlot& call);
void call_set_state(CallSlot& call, pjsip_inv_state state, const pjsip_event* e);
void call_disconnect(CallSlot& call, int code, const std::string& reason, const pjsip_event* e);
void call_update_media(CallSlot& call);
pjsip_event call_event_of(const char* method, int code, const char* reason, bool received, const osip_message_t* msg,
                          pjsip_rx_data* rdata);

// `hop` is where the INVITE goes, the URI's host resolved by the caller
// (null: it could not be).
pj_status_t call_uac_start(CallSlot& call, pjsua_acc_id acc_id, const std::string& uri, const sockaddr_in* hop);
pj_status_t call_uas_answer(CallSlot& call, int code, const std::string& reason);
pj_status_t call_end(CallSlot& call, int code, const std::string& reason,
                     const std::vector<std::pair<std::string, std::string>>& headers = {});
bool call_uas_incoming_invite(pjsip_rx_data* rdata);
bool call_uas_incoming_cancel(pjsip_rx_data* rdata);
bool call_on_rx_request(pjsip_rx_data* rdata);
bool call_on_rx_response(pjsip_rx_data* rdata);
