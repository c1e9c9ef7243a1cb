#include <cstdio>
#include <cstring>

#include <osipparser2/osip_uri.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_uri.h"

static const char* THIS_FILE = "pjsua_acc.c";

static std::string text_of(const pj_str_t& s) {
    return (s.ptr && s.slen > 0) ? std::string(s.ptr, static_cast<size_t>(s.slen)) : std::string();
}

// A SIP URI with a host; "sip:user@" or "sip::5060" do not qualify.
static bool uri_has_host(const std::string& text) {
    std::string bare = text;
    const auto lt = bare.find('<');
    if (lt != std::string::npos) bare = bare.substr(lt + 1, bare.find('>', lt) - lt - 1);
    osip_uri_t* uri = nullptr;
    osip_uri_init(&uri);
    const bool ok = osip_uri_parse(uri, bare.c_str()) == OSIP_SUCCESS && uri->host && uri->host[0] != '\0';
    osip_uri_free(uri);
    return ok;
}

// Points every text of the copy at storage owned by the slot.
static void own_texts(pjsua_acc_slot& slot) {
    slot.texts.clear();
    slot.texts.reserve(4 + 4 * PJSUA_MAX_CRED + PJSUA_ACC_MAX_PROXIES);
    auto own = [&slot](pj_str_t& s) {
        slot.texts.push_back(text_of(s));
        std::string& stored = slot.texts.back();
        s.ptr = stored.empty() ? nullptr : stored.data();
        s.slen = static_cast<pj_ssize_t>(stored.size());
    };
    auto& cfg = slot.cfg;
    own(cfg.id);
    own(cfg.reg_uri);
    own(cfg.ka_data);
    own(cfg.force_contact);
    if (cfg.cred_count > PJSUA_MAX_CRED) cfg.cred_count = PJSUA_MAX_CRED;
    if (cfg.proxy_cnt > PJSUA_ACC_MAX_PROXIES) cfg.proxy_cnt = PJSUA_ACC_MAX_PROXIES;
    for (unsigned i = 0; i < cfg.cred_count; ++i) {
        own(cfg.cred_info[i].realm);
        own(cfg.cred_info[i].scheme);
        own(cfg.cred_info[i].username);
        own(cfg.cred_info[i].data);
    }
    for (unsigned i = 0; i < cfg.proxy_cnt; ++i) own(cfg.proxy[i]);
    // Texts this layer does not use are not kept.
    cfg.contact_params = pj_str(nullptr);
    cfg.contact_uri_params = pj_str(nullptr);
    cfg.rfc5626_reg_id = pj_str(nullptr);
    cfg.rtp_cfg.public_addr = pj_str(nullptr);
    cfg.rtp_cfg.bound_addr = pj_str(nullptr);
    cfg.turn_cfg.turn_server = pj_str(nullptr);
    cfg.turn_cfg.turn_auth_cred = pj_turn_auth_cred{};
}

static PjsuaAccountSettings settings_of(const pjsua_acc_config& cfg) {
    PjsuaAccountSettings s;
    s.id = text_of(cfg.id);
    s.reg_uri = text_of(cfg.reg_uri);
    for (unsigned i = 0; i < cfg.cred_count; ++i) {
        const auto& c = cfg.cred_info[i];
        if (c.data_type != PJSIP_CRED_DATA_PLAIN_PASSWD) continue;  // only plain passwords are answered
        s.creds.push_back({text_of(c.realm), text_of(c.username), text_of(c.data)});
    }
    s.reg_timeout = cfg.reg_timeout > 0 ? static_cast<int>(cfg.reg_timeout) : PJSUA_REG_INTERVAL;
    s.reg_delay_before_refresh = static_cast<int>(cfg.reg_delay_before_refresh);
    s.reg_retry_interval = static_cast<int>(cfg.reg_retry_interval);
    s.reg_first_retry_interval = static_cast<int>(cfg.reg_first_retry_interval);
    s.ka_interval = static_cast<int>(cfg.ka_interval);
    s.ka_data = text_of(cfg.ka_data);
    s.unreg_timeout = static_cast<int>(cfg.unreg_timeout);
    s.user_agent = pjsua_var.user_agent;
    s.contact_rewrite = cfg.allow_contact_rewrite != 0;
    return s;
}

static void report_reg_state(pjsua_acc_id acc_id) {
    if (pjsua_var.ua_cfg.cb.on_reg_state) pjsua_var.ua_cfg.cb.on_reg_state(acc_id);
}

static pjsua_transport_id first_udp_transport() {
    for (int i = 0; i < PJSUA_MAX_TRANSPORTS; ++i)
        if (pjsua_var.tpdata[i].data.ptr && pjsua_var.tpdata[i].type == PJSIP_TRANSPORT_UDP) return i;
    for (int i = 0; i < PJSUA_MAX_TRANSPORTS; ++i)
        if (pjsua_var.tpdata[i].data.ptr) return i;
    return PJSUA_INVALID_ID;
}

static pj_status_t add_account(const pjsua_acc_config& cfg, pjsua_transport_id tid, bool is_local, pj_bool_t is_default,
                               pjsua_acc_id* p_acc_id) {
    PJ_ASSERT_RETURN(pjsua_var.endpt != nullptr, PJ_EINVALIDOP);
    // A registrar named by a host name is looked up before the lock: the
    // lookup may wait on the name server for seconds.
    std::string reg_host;
    int reg_port = 0;
    sockaddr_in reg_addr{};
    const bool reg_looked_up = sip_uri_ok(text_of(cfg.reg_uri), &reg_host, &reg_port) && !reg_host.empty() &&
                               !sip_resolve_numeric(reg_host, 5060, &reg_addr) &&
                               pjsua_var.endpt->resolver().lookup_now(reg_host, &reg_addr.sin_addr);
    EngineLockGuard guard;
    int id = 0;
    while (id < PJSUA_MAX_ACC && pjsua_var.acc[id].acc) ++id;
    if (id == PJSUA_MAX_ACC) {
        PJ_LOG(1, (THIS_FILE, "Error adding account: too many accounts"));
        return PJ_ETOOMANY;
    }
    const std::string acc_uri = text_of(cfg.id);
    const std::string reg_uri = text_of(cfg.reg_uri);
    if (!uri_has_host(acc_uri)) {
        PJ_LOG(1, (THIS_FILE, "Invalid local URI %s", acc_uri.c_str()));
        return PJSIP_EINVALIDURI;
    }
    if (!reg_uri.empty() && !uri_has_host(reg_uri)) {
        PJ_LOG(1, (THIS_FILE, "Invalid registrar URI %s", reg_uri.c_str()));
        return PJSIP_EINVALIDURI;
    }
    if (tid == PJSUA_INVALID_ID) tid = first_udp_transport();
    if (tid < 0 || tid >= PJSUA_MAX_TRANSPORTS || pjsua_var.tpdata[tid].data.ptr == nullptr) return PJSIP_ETPNOTAVAIL;

    auto& slot = pjsua_var.acc[id];
    slot.cfg = cfg;
    own_texts(slot);
    slot.transport_id = tid;
    slot.is_local = is_local;
    slot.acc = std::make_unique<PjsuaAccount>(pjsua_var.endpt.get(), id, settings_of(slot.cfg), &report_reg_state);
    slot.acc->set_transport(pjsua_var.tpdata[tid].tp);
    if (reg_looked_up) slot.acc->take_registrar_address(reg_host, reg_addr.sin_addr);
    if (is_default || pjsua_var.default_acc == PJSUA_INVALID_ID) pjsua_var.default_acc = id;
    if (p_acc_id) *p_acc_id = id;
    PJ_LOG(4, (THIS_FILE, "Account %s added with id %d", acc_uri.c_str(), id));

    if (!reg_uri.empty()) {
        const pj_status_t status = slot.acc->set_registration(true);
        if (status != PJ_SUCCESS) {
            PJ_LOG(1, (THIS_FILE, "Unable to register account %s: %d", acc_uri.c_str(), status));
            pjsua_acc_del(id);
            return status;
        }
    }
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_add(const pjsua_acc_config* cfg, pj_bool_t is_default, pjsua_acc_id* p_acc_id) {
    PJ_ASSERT_RETURN(cfg != nullptr, PJ_EINVAL);
    return add_account(*cfg, cfg->transport_id, false, is_default, p_acc_id);
}

pj_status_t pjsua_acc_add_local(pjsua_transport_id tid, pj_bool_t is_default, pjsua_acc_id* p_acc_id) {
    PJ_ASSERT_RETURN(tid >= 0 && tid < PJSUA_MAX_TRANSPORTS, PJ_EINVAL);
    EngineLockGuard guard;
    const auto& tp = pjsua_var.tpdata[tid];
    if (tp.data.ptr == nullptr) return PJ_EINVAL;
    char uri[96];
    std::snprintf(uri, sizeof(uri), "<sip:%s:%d%s>", sip_addr_host(tp.tp->local_addr()).c_str(), tp.tp->local_port(),
                  tp.type == PJSIP_TRANSPORT_TCP ? ";transport=TCP" : "");
    pjsua_acc_config cfg;
    pjsua_acc_config_default(&cfg);
    cfg.id = pj_str(uri);
    return add_account(cfg, tid, true, is_default, p_acc_id);
}

pj_status_t pjsua_acc_del(pjsua_acc_id acc_id) {
    PJ_ASSERT_RETURN(acc_id >= 0 && acc_id < PJSUA_MAX_ACC, PJ_EINVAL);
    EngineLockGuard guard;
    auto& slot = pjsua_var.acc[acc_id];
    if (!slot.acc) return PJ_EINVALIDOP;
    slot.acc->shutdown();
    slot.acc.reset();
    slot.texts.clear();
    slot.cfg = pjsua_acc_config{};
    slot.transport_id = PJSUA_INVALID_ID;
    if (pjsua_var.default_acc == acc_id) {
        pjsua_var.default_acc = PJSUA_INVALID_ID;
        for (int i = 0; i < PJSUA_MAX_ACC; ++i)
            if (pjsua_var.acc[i].acc) {
                pjsua_var.default_acc = i;
                break;
            }
    }
    return PJ_SUCCESS;
}

pj_bool_t pjsua_acc_is_valid(pjsua_acc_id acc_id) {
    if (acc_id < 0 || acc_id >= PJSUA_MAX_ACC) return PJ_FALSE;
    EngineLockGuard guard;
    return pjsua_var.acc[acc_id].acc ? PJ_TRUE : PJ_FALSE;
}

unsigned pjsua_acc_get_count(void) {
    EngineLockGuard guard;
    unsigned n = 0;
    for (const auto& slot : pjsua_var.acc) n += slot.acc ? 1 : 0;
    return n;
}

pjsua_acc_id pjsua_acc_get_default(void) {
    return pjsua_var.default_acc;
}

pj_status_t pjsua_acc_set_default(pjsua_acc_id acc_id) {
    PJ_ASSERT_RETURN(pjsua_acc_is_valid(acc_id), PJ_EINVAL);
    pjsua_var.default_acc = acc_id;
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_get_config(pjsua_acc_id acc_id, pjsua_acc_config* cfg) {
    PJ_ASSERT_RETURN(cfg != nullptr && pjsua_acc_is_valid(acc_id), PJ_EINVAL);
    EngineLockGuard guard;
    *cfg = pjsua_var.acc[acc_id].cfg;
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_modify(pjsua_acc_id acc_id, const pjsua_acc_config* cfg) {
    PJ_ASSERT_RETURN(cfg != nullptr && pjsua_acc_is_valid(acc_id), PJ_EINVAL);
    EngineLockGuard guard;
    // Media settings only; identity, registrar and credentials stay.
    auto& mine = pjsua_var.acc[acc_id].cfg;
    mine.rtp_cfg.port = cfg->rtp_cfg.port;
    mine.rtp_cfg.port_range = cfg->rtp_cfg.port_range;
    mine.rtp_cfg.qos_type = cfg->rtp_cfg.qos_type;
    mine.vid_cap_dev = cfg->vid_cap_dev;
    mine.vid_rend_dev = cfg->vid_rend_dev;
    mine.vid_in_auto_show = cfg->vid_in_auto_show;
    mine.vid_out_auto_transmit = cfg->vid_out_auto_transmit;
    mine.use_srtp = cfg->use_srtp;
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_get_info(pjsua_acc_id acc_id, pjsua_acc_info* info) {
    PJ_ASSERT_RETURN(info != nullptr, PJ_EINVAL);
    PJ_ASSERT_RETURN(acc_id >= 0 && acc_id < PJSUA_MAX_ACC, PJ_EINVAL);
    EngineLockGuard guard;
    const auto& slot = pjsua_var.acc[acc_id];
    if (!slot.acc) return PJ_EINVALIDOP;
    std::memset(info, 0, sizeof(*info));
    const PjsuaAccountState st = slot.acc->state();
    info->id = acc_id;
    info->is_default = pjsua_var.default_acc == acc_id;
    info->acc_uri = slot.cfg.id;
    info->has_registration = slot.acc->has_registration();
    info->expires = st.expires;
    info->status = st.status;
    info->reg_last_err = st.reg_last_err;
    info->online_status = st.online_status ? PJ_TRUE : PJ_FALSE;
    // The status text goes into the record's own storage.
    std::string text = st.status_text;
    if (text.empty() && st.status == 0) text = info->has_registration ? "In Progress" : "";
    const size_t n = std::min(text.size(), sizeof(info->buf_) / 2 - 1);
    std::memcpy(info->buf_, text.data(), n);
    info->status_text.ptr = info->buf_;
    info->status_text.slen = static_cast<pj_ssize_t>(n);
    char* online = info->buf_ + sizeof(info->buf_) / 2;
    std::snprintf(online, sizeof(info->buf_) / 2, "%s", st.online_status ? "Online" : "Offline");
    info->online_status_text = pj_str(online);
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_set_online_status(pjsua_acc_id acc_id, pj_bool_t is_online) {
    PJ_ASSERT_RETURN(pjsua_acc_is_valid(acc_id), PJ_EINVAL);
    EngineLockGuard guard;
    pjsua_var.acc[acc_id].acc->set_online_status(is_online != PJ_FALSE);
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_set_transport(pjsua_acc_id acc_id, pjsua_transport_id tp_id) {
    PJ_ASSERT_RETURN(pjsua_acc_is_valid(acc_id), PJ_EINVAL);
    PJ_ASSERT_RETURN(tp_id >= 0 && tp_id < PJSUA_MAX_TRANSPORTS, PJ_EINVAL);
    EngineLockGuard guard;
    if (pjsua_var.tpdata[tp_id].data.ptr == nullptr) return PJ_EINVAL;
    auto& slot = pjsua_var.acc[acc_id];
    slot.transport_id = tp_id;
    slot.cfg.transport_id = tp_id;
    slot.acc->set_transport(pjsua_var.tpdata[tp_id].tp);
    return PJ_SUCCESS;
}

pj_status_t pjsua_acc_set_registration(pjsua_acc_id acc_id, pj_bool_t renew) {
    PJ_ASSERT_RETURN(pjsua_acc_is_valid(acc_id), PJ_EINVAL);
    EngineLockGuard guard;
    return pjsua_var.acc[acc_id].acc->set_registration(renew != PJ_FALSE);
}

void pjsua_acc_shutdown_all(void) {
    EngineLockGuard guard;
    for (int i = 0; i < PJSUA_MAX_ACC; ++i)
        if (pjsua_var.acc[i].acc) pjsua_acc_del(i);
}
