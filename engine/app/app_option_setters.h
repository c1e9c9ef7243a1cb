// The setters of the options whose storing checks more than a range, or does
// more than store (the table's one-line setters live in the table itself).
#pragma once

#include "engine/app/app_option.h"

namespace app_option_setters {

pj_status_t set_log_level(app_option_target& t, const app_option_value& v);
pj_status_t show_help(app_option_target& t, const app_option_value& v);
pj_status_t show_version(app_option_target& t, const app_option_value& v);
pj_status_t set_no_udp(app_option_target& t, const app_option_value& v);
pj_status_t set_no_tcp(app_option_target& t, const app_option_value& v);
pj_status_t add_proxy(app_option_target& t, const app_option_value& v);
pj_status_t add_outbound_proxy(app_option_target& t, const app_option_value& v);
pj_status_t set_registrar(app_option_target& t, const app_option_value& v);
pj_status_t set_id(app_option_target& t, const app_option_value& v);
pj_status_t set_contact(app_option_target& t, const app_option_value& v);
pj_status_t set_username(app_option_target& t, const app_option_value& v);
pj_status_t set_password(app_option_target& t, const app_option_value& v);
pj_status_t add_nameserver(app_option_target& t, const app_option_value& v);
pj_status_t add_stun_server(app_option_target& t, const app_option_value& v);
pj_status_t add_buddy(app_option_target& t, const app_option_value& v);
pj_status_t add_play_file(app_option_target& t, const app_option_value& v);
pj_status_t add_play_tone(app_option_target& t, const app_option_value& v);
pj_status_t set_rtp_port(app_option_target& t, const app_option_value& v);
pj_status_t set_turn_user(app_option_target& t, const app_option_value& v);
pj_status_t set_turn_password(app_option_target& t, const app_option_value& v);
pj_status_t add_codec(app_option_target& t, const app_option_value& v);
pj_status_t disable_codec(app_option_target& t, const app_option_value& v);
pj_status_t set_ilbc_mode(app_option_target& t, const app_option_value& v);
pj_status_t next_account(app_option_target& t, const app_option_value& v);
pj_status_t next_credential(app_option_target& t, const app_option_value& v);
pj_status_t set_stdout_no_buf(app_option_target& t, const app_option_value& v);
pj_status_t set_qos(app_option_target& t, const app_option_value& v);
pj_status_t set_video(app_option_target& t, const app_option_value& v);
pj_status_t add_avi(app_option_target& t, const app_option_value& v);
pj_status_t set_cli_telnet_port(app_option_target& t, const app_option_value& v);

}  // namespace app_option_setters
