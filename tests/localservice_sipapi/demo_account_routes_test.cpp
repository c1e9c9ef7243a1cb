/*
 * Tests the demo subscriber's business routes and the direct-dial account server together. Servers
 * installs both route sets on two loopback HttpServers that share one AccountBook, with a
 * Deployment holding only two sign keys. post sends a form to a business script, while account
 * writes a raw request by hand, so the test decides whether a Content-Type header is sent at all.
 * Cases cover login, notices and the account handout for right and wrong signatures, then the flat
 * JSON reader on its own.
 */
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/FormCodec.h"
#include "localservice/http/HttpServer.h"
#include "localservice/http/Md5.h"
#include "localservice/sipapi/FlatJson.h"
#include "localservice/sipapi/SipApiRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using localservice::md5Hex;

localservice::Deployment deployment() {
    localservice::Deployment d;
    // Only sign-key-3 and sign-key-11 are set; the business forms are signed with the first and
    // the direct-dial bodies with the second.
    d.deploy["sign-key-3"] = "k3z";
    d.deploy["sign-key-11"] = "d11s8p2a6x5";
    return d;
}

// The business and direct-dial servers of one demo subscriber on loopback.
struct Servers {
    Servers() {
        localservice::installBusinessRoutes(business, deployment(), accounts);
        localservice::installSipApiRoutes(sipapi, deployment(), accounts, "127.0.0.9", 5070);
        EXPECT_TRUE(business.start("127.0.0.1", 0));
        EXPECT_TRUE(sipapi.start("127.0.0.1", 0));
    }
    ~Servers() {
        business.stop();
        sipapi.stop();
    }
    std::string post(const std::string& script, const localservice::NameValueList& fields,
                     const std::string& type = "application/x-www-form-urlencoded") {
        httplib::Client client(business.host(), business.port());
        auto result = client.Post("/api/user2.0/" + script, localservice::FormCodec::encode(fields), type);
        return result ? result->body : "(no answer)";
    }
    // The phone names no content type for this raw body.
    std::map<std::string, std::string> account(const std::string& body, const std::string& type = "") {
        // Content-Length comes from the body, and Connection: close makes the server end the
        // connection, so exchange can read until end of stream.
        std::string head = "POST /sipapi/sipapi.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n";
        if (!type.empty()) head += "Content-Type: " + type + "\r\n";
        const std::string answer = exchange(sipapi.port(), head + "\r\n" + body);
        // The JSON starts after the blank line that ends the headers; no such line, or a body that
        // is not a flat object, gives an empty map.
        const size_t end = answer.find("\r\n\r\n");
        if (end == std::string::npos) return {};
        return localservice::FlatJson::parseObject(answer.substr(end + 4))
            .value_or(std::map<std::string, std::string>{});
    }
    // One request written as it stands, the answer read to the connection's end.
    static std::string exchange(int port, const std::string& request) {
        // A raw socket sends the request byte for byte as written.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
        }
        ::close(fd);
        return answer;
    }

    std::shared_ptr<localservice::AccountBook> accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer business{"business"};
    localservice::HttpServer sipapi{"sipapi"};
};

// The md5 is the hex MD5 of phone, agent and the constant joined in that order; a wrong constant
// makes a wrongly signed body.
std::string signedJson(const std::string& phone, const std::string& agent, const std::string& constant) {
    return "{\"phone\":\"" + phone + "\",\"agentid\":\"" + agent + "\",\"md5\":\"" + md5Hex(phone + agent + constant) +
           "\"}";
}

}  // namespace

TEST(DemoAccountRoutesTest, LoginAnswersTheDemoSubscriberOnly) {
    Servers servers;
    struct Case {
        const char* mobile;
        const char* password;
        const char* constant;
        const char* reply;
    };
    const Case cases[] = {
        {"13800138000", "123456", "k3z", "1|8001|C8001"},
        {"13800138000", "654321", "k3z", "0|手机号码或密码错误"},
        {"13900000000", "123456", "k3z", "0|手机号码或密码错误"},
        {"13800138000", "123456", "bad", "0|签名错误"},
    };
    const auto fields = [](const Case& c) -> localservice::NameValueList {
        // Login signs mobile, softid 1001, password and constant in that order; the cases vary one
        // of password, mobile or constant to reach the account refusal or the signature refusal.
        const std::string sign = md5Hex(std::string(c.mobile) + "1001" + c.password + c.constant);
        return {{"mobile", c.mobile},  {"password", c.password}, {"platform", "iphone"},
                {"softid", "1001"},    {"version", "1.0"},       {"md5", sign},
                {"model", "x,ios6.0"}, {"multiAgent", "1"},      {"apn", "WIFI"}};
    };
    for (const Case& c : cases)
        EXPECT_EQ(servers.post("login.php", fields(c)), c.reply) << c.mobile << " " << c.password << " " << c.constant;

    // A form whose type or field order drifts is refused before it is read.
    EXPECT_EQ(servers.post("login.php", fields(cases[0]), "text/xml; charset=utf-8"),
              "0|表单类型错误:text/xml; charset=utf-8");
    // Swapping the first two fields keeps every value and the signature but not the order, and the
    // refusal lists the order received.
    auto swapped = fields(cases[0]);
    std::swap(swapped[0], swapped[1]);
    EXPECT_EQ(servers.post("login.php", swapped),
              "0|字段顺序错误:password,mobile,platform,softid,version,md5,model,"
              "multiAgent,apn");
}

TEST(DemoAccountRoutesTest, NoticeForTheMainTabScreenIsSigned) {
    Servers servers;
    auto ask = [&](const std::string& type, const std::string& constant) {
        return servers.post("getmsg.php", {{"mobile", "13800138000"},
                                           {"softid", "1001"},
                                           {"type", type},
                                           {"md5", md5Hex("13800138000" + type + "1001" + constant)},
                                           {"multiAgent", "1"},
                                           {"apn", "WIFI"},
                                           {"version", "1.0"}});
    };
    // getmsg signs mobile, type, softid and constant in that order; type 6 answers with the shared
    // service notice.
    EXPECT_EQ(ask("6", "k3z"), std::string("1|") + localservice::BusinessRoutes::kServiceNotice);
    // Each information page of the More tab has a text; other types have none.
    for (const char* type : {"2", "4", "5", "7", "8"}) {
        const std::string reply = ask(type, "k3z");
        EXPECT_EQ(reply.rfind("1|", 0), 0u) << type << ": " << reply;
        EXPECT_GT(reply.size(), 40u) << type;
        // Each page text is one field: longer than 40 bytes, with no second | after the leading
        // 1|.
        EXPECT_EQ(reply.find('|', 2), std::string::npos) << type;
    }
    EXPECT_NE(ask("8", "k3z").find("现在推荐"), std::string::npos);
    // Type 3 has no text and is refused, and a notice signed with the wrong constant gets the
    // signature refusal.
    EXPECT_EQ(ask("3", "k3z"), "0|暂无信息");
    EXPECT_EQ(ask("6", "zzz"), "0|签名错误");
}

TEST(DemoAccountRoutesTest, DirectDialServerHandsOutTheRegistrarAccount) {
    Servers servers;
    // Signed with the sign-key-11 value and sent with no content type, the body gets code 0 and
    // the registrar account.
    const auto account = servers.account(signedJson("13800138000", "1001", "d11s8p2a6x5"));
    EXPECT_EQ(account.at("code"), "0");
    EXPECT_EQ(account.at("sipphone"), servers.accounts->get().sipUser);
    EXPECT_EQ(account.at("sippwd"), servers.accounts->get().sipPassword);
    EXPECT_EQ(account.at("ip"), "127.0.0.9");
    EXPECT_EQ(account.at("port"), "5070");

    struct Case {
        std::string body;
        const char* code;
    };
    // An unknown phone gives code 1, a body signed with the business constant gives 3, and a body
    // that is not JSON, or is empty, gives 2; no refusal carries sippwd.
    const Case refusals[] = {
        {signedJson("13900000000", "1001", "d11s8p2a6x5"), "1"},
        {signedJson("13800138000", "1001", "k3z"), "3"},
        {"phone=13800138000", "2"},
        {"", "2"},
    };
    // With Content-Type application/json the answer is not a flat JSON object, so account()
    // returns an empty map.
    EXPECT_TRUE(servers.account(signedJson("13800138000", "1001", "d11s8p2a6x5"), "application/json").empty())
        << "a content type the phone never sends is refused";
    for (const Case& c : refusals) {
        const auto answer = servers.account(c.body);
        ASSERT_TRUE(answer.count("code")) << c.body;
        EXPECT_EQ(answer.at("code"), c.code) << c.body;
        EXPECT_EQ(answer.count("sippwd"), 0u) << c.body;
    }
}

TEST(DemoAccountRoutesTest, FlatJsonReader) {
    struct Case {
        const char* text;
        bool ok;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {R"({"a":"b"})", true, "a", "b"},
        {R"( { "a" : 12 , "c":true } )", true, "a", "12"},
        {R"({"a":"x\"y\\z\n"})", true, "a", "x\"y\\z\n"},
        {R"({"a":"\u4e2d"})", true, "a", "中"},
        {R"({})", true, nullptr, nullptr},
        {R"({"a":{"b":1}})", false, nullptr, nullptr},
        {R"({"a":"b"} trailing)", false, nullptr, nullptr},
        {R"({"a":"\uZZZZ"})", false, nullptr, nullptr},
        {R"({"a":"unterminated)", false, nullptr, nullptr},
        {"[1]", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto parsed = localservice::FlatJson::parseObject(c.text);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        if (parsed && c.key) {
            EXPECT_EQ(parsed->at(c.key), c.value) << c.text;
        }
    }
    // quote escapes the quote, the backslash and the newline, then wraps the result in double
    // quotes.
    EXPECT_EQ(localservice::FlatJson::quote("a\"b\\\n"), "\"a\\\"b\\\\\\n\"");
}
