// What the engine interface stores and builds, without a running engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/app/pjsua_app_callback.h"
#include "engine/app/pjsua_app_callback_internal.h"
#include "engine/pjsua/pjsua.h"

namespace {

struct CutCase {
    size_t hostLen;
    size_t userLen;
    size_t hostStored;
    size_t userStored;
};

TEST(EngineInterface, TextsAreCutToTheirBuffers) {
    for (const CutCase& c : {CutCase{10, 10, 10, 10}, CutCase{127, 127, 127, 127}, CutCase{128, 128, 127, 127},
                             CutCase{300, 400, 127, 127}}) {
        const std::string host(c.hostLen, 'h');
        const std::string user(c.userLen, 'u');
        const std::string password(c.userLen, 'p');
        app_set_sip_server(host.c_str(), 5070);
        app_set_sip_account(user.c_str(), password.c_str());
        const auto s = app_callback_get_stored();
        EXPECT_EQ(std::strlen(s.host), c.hostStored);
        EXPECT_EQ(std::strlen(s.user), c.userStored);
        EXPECT_EQ(std::strlen(s.password), c.userStored);
        const std::string reg = "sip:" + host + ":5070";
        const std::string id = "sip:" + user + "@" + host.substr(0, c.hostStored);
        EXPECT_EQ(std::string(s.reg_uri), reg.substr(0, 127));
        EXPECT_EQ(std::string(s.id_uri), id.substr(0, 127));
        char uri[256];
        app_format_call_uri(user.c_str(), uri, sizeof uri);
        const std::string call = "sip:" + user + "@" + host.substr(0, c.hostStored) + ":5070";
        EXPECT_EQ(std::string(uri), call.substr(0, 255));
    }
}

TEST(EngineInterface, AccountBeforeServerEndsWithAt) {
    app_set_sip_server("", 5060);
    app_set_sip_account("1001", "pw");
    EXPECT_STREQ(app_callback_get_stored().id_uri, "sip:1001@");
    EXPECT_STREQ(app_callback_get_stored().reg_uri, "sip::5060");
}

TEST(EngineInterface, PortZeroUsesTheDefaultSipPort) {
    app_set_sip_server("sip.example", 0);
    EXPECT_EQ(app_callback_get_stored().port, 0);
    EXPECT_STREQ(app_callback_get_stored().reg_uri, "sip:sip.example:5060");
    char uri[256];
    app_format_call_uri("10086", uri, sizeof uri);
    EXPECT_STREQ(uri, "sip:10086@sip.example:5060");
}

TEST(EngineInterface, NumberCannotChangeTheRequest) {
    app_set_sip_server("10.0.0.1", 5060);
    struct Case {
        const char* number;
        const char* uri;
    };
    for (const Case& c :
         {Case{"13800000000", "sip:13800000000@10.0.0.1:5060"}, Case{"+86-138", "sip:+86-138@10.0.0.1:5060"},
          Case{"*21#", "sip:*21%23@10.0.0.1:5060"}, Case{"1 2", "sip:1%202@10.0.0.1:5060"},
          Case{"1@evil.example", "sip:1%40evil.example@10.0.0.1:5060"},
          Case{"1\r\nVia: x", "sip:1%0D%0AVia%3A%20x@10.0.0.1:5060"},
          Case{"<sip:x>", "sip:%3Csip%3Ax%3E@10.0.0.1:5060"}}) {
        char uri[256];
        app_format_call_uri(c.number, uri, sizeof uri);
        EXPECT_STREQ(uri, c.uri) << c.number;
    }
}

TEST(EngineInterface, StopWithoutStartSucceeds) {
    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_EQ(app_stop_pjsua(), 0);
    app_hangup_call(1);  // no engine, no call: nothing happens
    app_make_call("1");  // refused quietly
}

}  // namespace

namespace {

TEST(EngineInterface, StartWithoutHostFailsAndLeavesTheEngineStopped) {
    app_set_sip_server("", 5060);
    app_set_sip_account("1001", "pw");
    EXPECT_NE(app_start_pjsua(), 0);
    EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_NULL);
    EXPECT_EQ(app_stop_pjsua(), 0);
}

}  // namespace
