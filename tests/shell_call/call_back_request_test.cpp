/*
 * Table test of CallBackRequest::readReply on "flag|text" replies from the call-back server. For
 * each reply it checks what the status line ends up showing through the request's two callbacks,
 * and whether the reply's text is kept as the QbKey setting. It then checks that forgetCallTimeKey
 * removes that setting again.
 */
#include "CallPlace.h"

#include "platform/core/HttpClient.h"
#include "shell/call/CallBackRequest.h"

namespace {

TEST(CallBackRequest, ReplyTable) {
    struct Case {
        const char* reply;
        const char* status;  // expected status line
        const char* qbKey;   // expected "QBKey", nullptr: absent
    } cases[] = {
        {"1|QB8001-7", "正在拨号，请稍候...", "QB8001-7"},
        {"1|回拨已受理", "回拨已受理", nullptr},
        {"0|QB8001-7", "QB8001-7", nullptr},  // a refusal shows its reason
        {"0|余额不足", "余额不足", nullptr},
        {"0|", "网络不通或者连接超时", nullptr},
        {"1", "网络不通或者连接超时", nullptr},
        {"1|a|b", "正在拨号，请稍候...", nullptr},
        {"", "网络不通或者连接超时", nullptr},
        {"1|", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // A fresh place per case keeps a QbKey stored by one case from leaking into the next.
        CallPlace place;
        auto& settings = place.services.settings();
        platform::HttpClient http;
        // What the status line shows: the dialling text until an outcome replaces it.
        QString status = QStringLiteral("正在拨号，请稍候...");
        // The first callback may pass no text, which leaves the dialling text on the status line;
        // the second always replaces it. Both routes end in the same status variable.
        CallBackRequest request({http, place.services}, {[&](const std::optional<QString>& shown) {
                                                             if (shown) status = *shown;
                                                         },
                                                         [&](const QString& shown) { status = shown; }});
        request.readReply(c.reply);
        EXPECT_EQ(status, c.status);
        // The key is read back as an optional, so "absent" can be told apart from an empty string.
        const auto key = settings.string(keys::QbKey);
        if (c.qbKey)
            EXPECT_EQ(key, QString(c.qbKey));
        else
            EXPECT_FALSE(key.has_value());
        // Forgetting must clear the key whether or not the reply stored one.
        request.forgetCallTimeKey();
        EXPECT_FALSE(settings.contains(keys::QbKey));
    }
}

}  // namespace
