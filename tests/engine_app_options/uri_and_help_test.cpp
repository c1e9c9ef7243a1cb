/*
 * Checks the SIP and call URI validators against a table of accepted and rejected strings, and
 * checks the usage text against the option table. Every option must appear exactly once, in its
 * written form, and the group titles must come in order around one option.
 */
#include "engine/app/app_config.h"
#include "engine/app/app_options.h"
#include "engine/app/sip_uri_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SipUriCheck, Table) {
    struct Case {
        const char* text;
        bool sip;
        bool call;
    };
    // In this table, a tel: URI counts as callable but not as SIP. Port 70000, a space in the
    // host, an unclosed angle bracket, and a missing user or host are all rejected by both checks.
    const Case cases[] = {
        {"sip:alice@example.com", true, true},
        {"SIPS:alice@example.com:5061", true, true},
        {"sip:192.0.2.10:6060;transport=udp", true, true},
        {"sip:[2001:db8::1]:5060", true, true},
        {"\"Alice\" <sip:alice@example.com>", true, true},
        {"<sip:13800138000@192.0.2.1>", true, true},
        {"tel:+8613800138000", false, true},
        {"sip:", false, false},
        {"sip:@example.com", false, false},
        {"sip:alice@", false, false},
        {"sip:alice@example.com:70000", false, false},
        {"sip:alice@exa mple.com", false, false},
        {"<sip:alice@example.com", false, false},
        {"http://example.com", false, false},
        {"alice@example.com", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app_is_valid_sip_uri(c.text), c.sip) << c.text;
        EXPECT_EQ(app_is_valid_call_uri(c.text), c.call) << c.text;
    }
}

TEST(Usage, StartsWithTheUsageLinesAndNamesEveryOption) {
    const std::string text = app_config_usage_text();
    EXPECT_EQ(text.rfind("Usage:\n  pjsua [options] [SIP URL to call]\n", 0), 0u);
    for (const auto& o : app_option_table()) {
        // Each option once, with its argument exactly when it takes one.
        const std::string head = std::string("\n  --") + o.name + (o.kind != APP_ARG_NONE ? "=" : " ");
        EXPECT_NE(text.find(head), std::string::npos) << o.name;
        // find equal to rfind means the head appears exactly once.
        EXPECT_EQ(text.find(head), text.rfind(head)) << o.name;
        EXPECT_EQ(o.arg != nullptr, o.kind != APP_ARG_NONE) << o.name;
    }
    // Under its group: the group title comes before the option, and the
    // next title after it.
    const size_t account = text.find("\nSIP account options:\n");
    const size_t transport = text.find("\nTransport options:\n");
    const size_t registrar = text.find("\n  --registrar=url ");
    EXPECT_LT(account, registrar);
    EXPECT_LT(registrar, transport);
}

}  // namespace
