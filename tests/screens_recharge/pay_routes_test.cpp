/*
 * Posts straight to the demo server's routes, bypassing the app's screens, to check its replies.
 * post() sends form fields through platform::HttpClient and waits until either callback runs. One
 * test sends md5 "0" to each of the four routes and expects the same refusal from all. The other
 * signs its requests with place.sign, then checks the package list for each type and two answers
 * from the card pay route.
 */
#include "platform/core/HttpClient.h"

#include "RechargePlace.h"

namespace {

// Posts the fields and gives the reply text ("" on a transport failure).
QString post(const QString& url, const QList<QPair<QString, QString>>& fields) {
    platform::HttpClient client;
    platform::HttpRequest request;
    request.url = url;
    request.fields = fields;
    QString reply;
    bool done = false;
    // Both callbacks set done, so waitFor also ends on failure. The failure callback leaves reply
    // empty.
    client.send(
        request,
        [&](const platform::HttpResponse& r) {
            reply = r.text();
            done = true;
        },
        [&](const platform::HttpResponse&) { done = true; });
    // A timeout fails the test but still returns whatever reply holds.
    EXPECT_TRUE(waitFor([&] { return done; }));
    return reply;
}

}  // namespace

TEST(PayRoutes, EveryRouteRefusesARequestWhoseSignatureDoesNotMatch) {
    RechargePlace place;
    const QString base = place.base();
    const struct {
        const char* path;
        QList<QPair<QString, QString>> fields;
    } cases[] = {
        {"/api/user2.0/pay.php", {{"account", "8001"}, {"password", "1"}, {"pin", "2"}, {"softid", "x"}, {"md5", "0"}}},
        {"/lyb/tel/list.php", {{"type", "0"}, {"softId", "x"}, {"md5", "0"}}},
        {"/lyb/tel/cardpay.php", {{"mobile", "13800138000"}, {"card", "1"}, {"pass", "2"}, {"md5", "0"}}},
        {"/lyb/tel/pay.php",
         {{"mobile", "13800138000"}, {"paytel", "13800138000"}, {"softId", "x"}, {"flowID", "1"}, {"md5", "0"}}},
    };
    // Each case carries md5 "0" instead of a computed signature, and every route must answer with
    // the same refusal text.
    for (const auto& c : cases) EXPECT_EQ(post(base + c.path, c.fields), "0|签名错误") << c.path;
}

TEST(PayRoutes, PackagesPerCarrierAndTheDemoRefusals) {
    RechargePlace place;
    const QString soft = QString::fromStdString(place.softId());
    // The list signature is sign(type + softId), the same order the tab tests check.
    auto signedList = [&](const QString& type) {
        return post(place.base() + "/lyb/tel/list.php",
                    {{"type", type},
                     {"softId", soft},
                     {"md5", QString::fromStdString(place.sign(type.toStdString() + place.softId()))}});
    };
    EXPECT_EQ(signedList("0"),
              "1|[{\"id\":1,\"title\":\"30M\"},{\"id\":2,\"title\":\"100M\"},{\"id\":3,\"title\":\"300M\"}]");
    EXPECT_EQ(signedList("2"),
              "1|[{\"id\":21,\"title\":\"20M\"},{\"id\":22,\"title\":\"50M\"},{\"id\":23,\"title\":\"200M\"}]");
    // An unknown type still gets status 1, with an empty list.
    EXPECT_EQ(signedList("-1"), "1|[]");
    // A card number starting with 0 is refused with a message.
    const QString md5 = QString::fromStdString(place.sign("8001" + place.softId() + "9"));
    EXPECT_EQ(post(place.base() + "/api/user2.0/pay.php",
                   {{"account", "8001"}, {"password", "9"}, {"pin", "0123"}, {"softid", soft}, {"md5", md5}}),
              "0|充值卡卡号或密码错误");
    // Without the leading 0 and with money 10, the card is taken. After the message, the reply
    // echoes the account and the money, followed by further fields.
    EXPECT_EQ(
        post(place.base() + "/api/user2.0/pay.php",
             {{"account", "8001"}, {"password", "9"}, {"pin", "123"}, {"softid", soft}, {"money", "10"}, {"md5", md5}}),
        "1|充值成功|8001|10|12.5|2030/01/01|C8001");
}
