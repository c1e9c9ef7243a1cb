#include "fuzz/sip/ApplicationEndpoint.h"

#include <arpa/inet.h>
#include <unistd.h>

#include "engine/base/pj_clock.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua.h"
#include "engine/pjsua/pjsua_call.h"
#include "engine/sip/sip_default_handler.h"
#include "engine/sip/sip_endpoint.h"
#include "fuzz/FuzzTarget.h"

namespace {

void on_incoming_call(pjsua_acc_id, pjsua_call_id call_id, pjsip_rx_data*) {
    pjsua_call_answer2(call_id, nullptr, 180, nullptr, nullptr);
}

}  // namespace

ApplicationEndpoint::ApplicationEndpoint(SipTransportType type) {
    pj_clock_set_manual(true);
    // No input reaches a name server: every name is unknown, at once.
    pjsua_set_name_lookup([](const std::string&, in_addr*) { return false; });
    if (pjsua_create() != PJ_SUCCESS) fuzz_fail("pjsua_create");
    pjsua_config cfg;
    pjsua_config_default(&cfg);
    cfg.thread_cnt = 0;  // the harness runs the timers
    cfg.cb.on_incoming_call = &on_incoming_call;
    pjsua_logging_config log;
    pjsua_logging_config_default(&log);
    log.level = 0;
    log.console_level = 0;
    if (pjsua_init(&cfg, &log, nullptr) != PJ_SUCCESS) fuzz_fail("pjsua_init");
    pj_log_set_level(0);
    pjsua_set_null_snd_dev();
    // The local account the application adds sits on a real UDP transport;
    // nothing reads it here.
    pjsua_transport_config tcfg;
    pjsua_transport_config_default(&tcfg);
    tcfg.bound_addr = pj_cstr("127.0.0.1");
    pjsua_transport_id tid = PJSUA_INVALID_ID;
    pjsua_acc_id acc = PJSUA_INVALID_ID;
    if (pjsua_transport_create(PJSIP_TRANSPORT_UDP, &tcfg, &tid) != PJ_SUCCESS ||
        pjsua_acc_add_local(tid, PJ_TRUE, &acc) != PJ_SUCCESS)
        fuzz_fail("local account");
    // RTP away from the engine's own ports and from other fuzzers'.
    pjsua_transport_config rtp;
    pjsua_transport_config_default(&rtp);
    rtp.bound_addr = pj_cstr("127.0.0.1");
    rtp.port = 30000 + static_cast<unsigned>(getpid() % 5000) * 4;
    if (pjsua_call_subsys_start(&rtp) != PJ_SUCCESS || pjsua_start() != PJ_SUCCESS) fuzz_fail("pjsua_start");

    SipEndpoint* endpt = pjsua_get_pjsip_endpt();
    tp_ = std::make_shared<SinkTransport>(endpt, type);
    endpt->add_transport(tp_);
    default_handler_ = sip_default_handler_create(endpt);
    default_handler_->name = "mod-default-handler";
    default_handler_->priority = SIP_DEFAULT_HANDLER_PRIORITY;
    endpt->register_module(default_handler_.get());
    peer_.sin_family = AF_INET;
    peer_.sin_port = htons(5062);
    peer_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

ApplicationEndpoint::~ApplicationEndpoint() {
    if (SipEndpoint* endpt = pjsua_get_pjsip_endpt()) endpt->unregister_module(default_handler_.get());
    pjsua_destroy();
    pj_clock_set_manual(false);
}

void ApplicationEndpoint::receive(const char* data, std::size_t len) {
    pjsua_get_pjsip_endpt()->receive_packet(tp_.get(), data, len, peer_);
}

void ApplicationEndpoint::settle() {
    pjsua_call_hangup_all();
    SipEndpoint* endpt = pjsua_get_pjsip_endpt();
    // Retransmissions every T1 and more, then Timers H, J and K (64*T1).
    for (int step = 0; step < 80; ++step) {
        pj_clock_advance(500);
        endpt->handle_events(0);
    }
}
