// The library's callback table: what the library calls when something
// happens. Every entry may be null. The order is the library's own; the
// application layer copies the whole table and replaces some entries.
#pragma once

#include "engine/base/pj_types.h"

struct pjsip_event;
struct pjsip_rx_data;
struct pjsip_tx_data;
struct pjsip_transaction;
struct pjsip_transport;
struct pjsip_evsub;
struct pjsua_call_setting;
struct pjmedia_sdp_session;
struct pjmedia_stream;
struct pjmedia_port;
struct pjmedia_transport;
struct pjmedia_event;
struct pjsua_reg_info;
struct pjsua_srv_pres;
struct pjsua_mwi_info;
struct pjsip_transport_state_info;
struct pjsua_med_tp_state_info;
struct pjsip_uri;
struct pj_stun_resolve_result;
struct pj_stun_nat_detect_result;

typedef int pjsua_call_id;
typedef int pjsua_acc_id;
typedef int pjsua_buddy_id;
typedef int pjsip_status_code;
typedef int pjsip_transport_state;
typedef int pjsip_redirect_op_t;

enum pjsip_redirect_op {
    PJSIP_REDIRECT_REJECT = 0,
    PJSIP_REDIRECT_ACCEPT,
    PJSIP_REDIRECT_ACCEPT_REPLACE,
    PJSIP_REDIRECT_PENDING,
    PJSIP_REDIRECT_STOP,
};

struct pjsua_callback {
    void (*on_call_state)(pjsua_call_id call_id, pjsip_event* e);
    void (*on_incoming_call)(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data* rdata);
    void (*on_call_tsx_state)(pjsua_call_id call_id, pjsip_transaction* tsx, pjsip_event* e);
    void (*on_call_media_state)(pjsua_call_id call_id);
    void (*on_call_sdp_created)(pjsua_call_id call_id, pjmedia_sdp_session* sdp, void* pool,
                                const pjmedia_sdp_session* rem_sdp);
    void (*on_stream_created)(pjsua_call_id call_id, pjmedia_stream* strm, unsigned stream_idx, pjmedia_port** p_port);
    void (*on_stream_destroyed)(pjsua_call_id call_id, pjmedia_stream* strm, unsigned stream_idx);
    void (*on_dtmf_digit)(pjsua_call_id call_id, int digit);
    void (*on_call_transfer_request)(pjsua_call_id call_id, const pj_str_t* dst, pjsip_status_code* code);
    void (*on_call_transfer_request2)(pjsua_call_id call_id, const pj_str_t* dst, pjsip_status_code* code,
                                      pjsua_call_setting* opt);
    void (*on_call_transfer_status)(pjsua_call_id call_id, int st_code, const pj_str_t* st_text, pj_bool_t final,
                                    pj_bool_t* p_cont);
    void (*on_call_replace_request)(pjsua_call_id call_id, pjsip_rx_data* rdata, int* st_code, pj_str_t* st_text);
    void (*on_call_replace_request2)(pjsua_call_id call_id, pjsip_rx_data* rdata, int* st_code, pj_str_t* st_text,
                                     pjsua_call_setting* opt);
    void (*on_call_replaced)(pjsua_call_id old_call_id, pjsua_call_id new_call_id);
    void (*on_call_rx_offer)(pjsua_call_id call_id, const pjmedia_sdp_session* offer, void* reserved,
                             pjsip_status_code* code, pjsua_call_setting* opt);
    void (*on_reg_started)(pjsua_acc_id acc_id, pj_bool_t renew);
    void (*on_reg_state)(pjsua_acc_id acc_id);
    void (*on_reg_state2)(pjsua_acc_id acc_id, pjsua_reg_info* info);
    void (*on_incoming_subscribe)(pjsua_acc_id acc_id, pjsua_srv_pres* srv_pres, pjsua_buddy_id buddy_id,
                                  const pj_str_t* from, pjsip_rx_data* rdata, pjsip_status_code* code, pj_str_t* reason,
                                  void* msg_data);
    void (*on_srv_subscribe_state)(pjsua_acc_id acc_id, pjsua_srv_pres* srv_pres, const pj_str_t* remote_uri, int state,
                                   pjsip_event* event);
    void (*on_buddy_state)(pjsua_buddy_id buddy_id);
    void (*on_buddy_evsub_state)(pjsua_buddy_id buddy_id, pjsip_evsub* sub, pjsip_event* event);
    void (*on_pager)(pjsua_call_id call_id, const pj_str_t* from, const pj_str_t* to, const pj_str_t* contact,
                     const pj_str_t* mime_type, const pj_str_t* body);
    void (*on_pager2)(pjsua_call_id call_id, const pj_str_t* from, const pj_str_t* to, const pj_str_t* contact,
                      const pj_str_t* mime_type, const pj_str_t* body, pjsip_rx_data* rdata, pjsua_acc_id acc_id);
    void (*on_pager_status)(pjsua_call_id call_id, const pj_str_t* to, const pj_str_t* body, void* user_data,
                            pjsip_status_code status, const pj_str_t* reason);
    void (*on_pager_status2)(pjsua_call_id call_id, const pj_str_t* to, const pj_str_t* body, void* user_data,
                             pjsip_status_code status, const pj_str_t* reason, pjsip_tx_data* tdata,
                             pjsip_rx_data* rdata, pjsua_acc_id acc_id);
    void (*on_typing)(pjsua_call_id call_id, const pj_str_t* from, const pj_str_t* to, const pj_str_t* contact,
                      pj_bool_t is_typing);
    void (*on_typing2)(pjsua_call_id call_id, const pj_str_t* from, const pj_str_t* to, const pj_str_t* contact,
                       pj_bool_t is_typing, pjsip_rx_data* rdata, pjsua_acc_id acc_id);
    void (*on_nat_detect)(const pj_stun_nat_detect_result* res);
    pjsip_redirect_op_t (*on_call_redirected)(pjsua_call_id call_id, const pjsip_uri* target, const pjsip_event* e);
    void (*on_mwi_state)(pjsua_acc_id acc_id, pjsip_evsub* evsub);
    void (*on_mwi_info)(pjsua_acc_id acc_id, pjsua_mwi_info* mwi_info);
    void (*on_transport_state)(pjsip_transport* tp, pjsip_transport_state state,
                               const pjsip_transport_state_info* info);
    pj_status_t (*on_call_media_transport_state)(pjsua_call_id call_id, const pjsua_med_tp_state_info* info);
    void (*on_ice_transport_error)(int index, int op, pj_status_t status, void* param);
    pj_status_t (*on_snd_dev_operation)(int operation);
    void (*on_call_media_event)(pjsua_call_id call_id, unsigned med_idx, pjmedia_event* event);
    pjmedia_transport* (*on_create_media_transport)(pjsua_call_id call_id, unsigned media_idx,
                                                    pjmedia_transport* base_tp, unsigned flags);
    void (*on_acc_find_for_incoming)(const pjsip_rx_data* rdata, pjsua_acc_id* acc_id);
    void (*on_stun_resolution_complete)(const pj_stun_resolve_result* result);
};
