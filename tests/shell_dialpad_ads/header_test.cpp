/*
 * Tests how DialPadHeader turns balance and online-count replies into its two labels and into
 * stored defaults, how it places the scrolling notice between those labels, and how BalanceReply
 * converts an amount into minutes. Each case sets defaults and scripts the next reply of a route.
 * It then builds a header through Shown or HeaderWithNotice, triggers the request, and waits until
 * the request has arrived and the header's pendingRequests count is back to 0. AdsPlace fixes
 * today at noon on 2026/05/01 and logs in a user, which the expiry and request-field checks rely
 * on.
 */
#include "AdsPlace.h"

#include "localservice/http/Md5.h"
#include "platform/core/Bundle.h"
#include "services/state/BalanceReply.h"
#include "platform/ui/DelayScheduler.h"
#include "shell/dialpad/DialPadHeader.h"
#include "shell/dialpad/ScrollingNotice.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <array>
#include <optional>

using localservice::Reply;

namespace {

constexpr char kBalance[] = "/api/user2.0/balance.php";
constexpr char kInfo[] = "/api/user2.0/getinfo.php";
constexpr char kAd[] = "/ad/getad.php";

// Where a label draws its text, worked out from its font and alignment.
QRect drawnText(const QLabel* label) {
    if (label->text().isEmpty()) return {};
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    const int left = label->alignment() & Qt::AlignRight ? label->x() + label->width() - width : label->x();
    return QRect(left, label->y(), width, label->height());
}

// The columns of the label's own picture that something is drawn in.
std::pair<int, int> inkColumns(QLabel* label) {
    QWidget* header = label->parentWidget();
    const QImage picture = header->grab(label->geometry()).toImage();
    // The background is the top-left pixel when it matches the top-right one; otherwise it is 0.
    const QRgb background = picture.pixel(picture.width() - 1, 0) == picture.pixel(0, 0) ? picture.pixel(0, 0) : 0;
    int first = -1, last = -1;
    // Scans columns from left to right and counts a column as inked at its first differing pixel.
    // The result is the first and last such columns, or −1 and −1 when nothing is drawn.
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// A null value removes the key, so cases can tell an absent setting from an empty string.
void setOrRemove(const char* key, const char* value) {
    if (value)
        defaults().setString(key, value);
    else
        defaults().remove(key);
}

struct Shown {
    AdsPlace& place;
    QWidget screen;
    // header is built from place.services and is declared after place, which is bound first.
    DialPadHeader header{place.services, &screen};

    explicit Shown(AdsPlace& p) : place(p) {}
    // Asks the balance and waits for the answer to be handled.
    void appear() {
        // Counting requests beforehand makes the wait need a new request rather than one left over
        // from earlier. Waiting for pendingRequests to reach 0 means the reply has been handled,
        // not only sent.
        const size_t before = place.server.requestsTo(kBalance).size();
        header.viewWillAppear();
        EXPECT_TRUE(waitFor(
            [&] { return place.server.requestsTo(kBalance).size() >= before + 1 && header.pendingRequests() == 0; }));
    }
    QString right() const { return header.rightLabel()->text(); }
};

TEST(DialPadHeader, BalanceRepliesAreShownAndStoredAsTheSettingsSay) {
    struct Case {
        const char* name;
        const char* baoyue;  // "baoyueOrLiuliang"; nullptr: absent
        const char* showMin;
        const char* rate;
        const char* content;  // "CONTENT"
        const char* reply;
        const char* shown;
        const char* money;  // stored; nullptr: nothing stored
        const char* moneyDate;
    };
    // The header shows this placeholder until a reply changes it, and replies it cannot read leave
    // it in place.
    const char* unchanged = "正在查询账户余额...";
    // Money and MoneyDate are stored only when the label shows 余额. Minutes come from the amount
    // divided by the rate, so 10 / 0.2 gives 50.00. A zero, missing or non-numeric rate falls back
    // to the balance. The reply must have exactly three fields: a first field of 0 or an empty
    // amount shows 查询失败!, and a plan value of "2" changes nothing.
    const Case cases[] = {
        {"balance", "0", "0", nullptr, nullptr, "1|12.5|2030/01/01", "余额:12.5元", "12.5", "0"},
        {"minus zero", "0", "0", nullptr, nullptr, "1|-0|2030/01/01", "余额:0元", "0", "0"},
        {"minutes", "0", "1", "0.2", nullptr, "1|10|2030/01/01", "50.00分钟", nullptr, nullptr},
        {"minutes given", "0", "1", "0.2", nullptr, "1|30分钟|2030/01/01", "30分钟", nullptr, nullptr},
        {"no rate", "0", "1", nullptr, nullptr, "1|10|2030/01/01", "余额:10元", "10", "0"},
        {"zero rate", "0", "1", "0", nullptr, "1|10|2030/01/01", "余额:10元", "10", "0"},
        {"word rate", "0", "1", "abc", nullptr, "1|10|2030/01/01", "余额:10元", "10", "0"},
        {"monthly", "1", "1", "0.2", "", "1|10|2030/01/01", "包月", nullptr, nullptr},
        {"monthly text", "1", "0", nullptr, "包月套餐:每月30元", "1|10|2030/01/01", "包月套餐:每月30元", nullptr,
         nullptr},
        {"plan unset", nullptr, "1", "0.2", nullptr, "1|8.8|2030/01/01", "余额:8.8元", "8.8", "0"},
        {"plan empty", "", "1", "0.2", nullptr, "1|8.8|2020/01/01", "余额:8.8元", "8.8", "1"},
        {"plan unknown", "2", "0", nullptr, nullptr, "1|10|2030/01/01", unchanged, nullptr, nullptr},
        {"two fields", "0", "0", nullptr, nullptr, "0|余额不足", unchanged, nullptr, nullptr},
        {"four fields", "0", "0", nullptr, nullptr, "1|10|2030/01/01|x", unchanged, nullptr, nullptr},
        {"refused", "0", "0", nullptr, nullptr, "0|10|2030/01/01", "查询失败!", nullptr, nullptr},
        {"no amount", "0", "0", nullptr, nullptr, "1||2030/01/01", "查询失败!", nullptr, nullptr},
        {"empty", "0", "0", nullptr, nullptr, "", unchanged, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        AdsPlace place;
        setOrRemove(keys::BaoyueOrLiuliang, c.baoyue);
        setOrRemove(keys::ShowMin, c.showMin);
        setOrRemove(keys::Rate, c.rate);
        setOrRemove(keys::Content, c.content);
        place.server.scriptNext(kBalance, Reply::text(c.reply));
        Shown shown(place);
        EXPECT_EQ(shown.right(), QString(unchanged)) << c.name;
        shown.appear();
        EXPECT_EQ(shown.right(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(defaults().string(keys::Money), c.money ? std::optional<QString>(c.money) : std::nullopt) << c.name;
        EXPECT_EQ(defaults().string(keys::MoneyDate), c.moneyDate ? std::optional<QString>(c.moneyDate) : std::nullopt)
            << c.name;
    }
}

TEST(DialPadHeader, TheBalanceRequestCarriesItsFieldsInOrderAndClosesTheConnection) {
    AdsPlace place;
    Shown shown(place);
    shown.appear();
    // The local service's own answer for the demo account.
    EXPECT_EQ(shown.right(), QStringLiteral("余额:12.5元"));
    const auto request = place.server.lastRequestTo(kBalance);
    ASSERT_TRUE(request);
    // The form fields must appear in this exact order, not just all be present.
    EXPECT_EQ(request->fieldNames(),
              (std::vector<std::string>{"mobile", "account", "softid", "md5", "multiAgent", "apn", "version"}));
    const std::string softId = platform::Bundle::soft("soft-id").value_or("").toStdString();
    const std::string key = platform::Bundle::deploy("sign-key-3").value_or("").toStdString();
    EXPECT_EQ(request->fieldOr("mobile"), "13800138000");
    EXPECT_EQ(request->fieldOr("account"), "8001");
    // The signature is the MD5 of the mobile number, the soft id and the sign key, concatenated in
    // that order.
    EXPECT_EQ(request->fieldOr("md5"), localservice::md5Hex("13800138000" + softId + key));
    EXPECT_EQ(request->header("Connection").value_or(""), "close");

    // A failed request leaves the header as it was.
    place.server.scriptAlways(kBalance, Reply::dropped());
    shown.appear();
    EXPECT_EQ(shown.right(), QStringLiteral("余额:12.5元"));
}

TEST(DialPadHeader, NoBalanceIsAskedWithoutABoundAccount) {
    AdsPlace place;
    defaults().remove(keys::LoginUserNumber);
    Shown shown(place);
    // Without an account number, the label is cleared and no request is sent. The 100-long wait
    // below gives any stray request time to show up.
    shown.header.viewWillAppear();
    EXPECT_EQ(shown.right(), QString());
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(place.server.requestsTo(kBalance).empty());
}

TEST(DialPadHeader, TheExpiryDateDecidesWhetherTheBalanceHasExpired) {
    struct Case {
        const char* date;
        const char* moneyDate;
    };
    // Today is 2026/05/01, so MoneyDate is "1" only for a date strictly before today or one that
    // cannot be read. Unpadded fields, surrounding whitespace and a trailing time still parse;
    // other separators, impossible days and two-digit years do not.
    const Case cases[] = {{"2026/04/30", "1"},
                          {"2026/05/01", "0"},
                          {"2026/05/02", "0"},
                          {"2027/01/01", "0"},
                          {"2025/12/31", "1"},
                          {"not a date", "1"},
                          {"", "1"},
                          // The forms the phone's date formatter also reads.
                          {"2030/1/1", "0"},
                          {"2026/5/1", "0"},
                          {"2026/4/30", "1"},
                          {"2030/01/01\n", "0"},
                          {" 2030/01/01 ", "0"},
                          {"2030/01/01 00:00:00", "0"},
                          {"2026/05/01 23:59:59", "0"},
                          {"2026/04/30 23:59", "1"},
                          // Still no date.
                          {"2030-01-01", "1"},
                          {"2030/13/01", "1"},
                          {"2030/02/30", "1"},
                          {"2030/01/01x", "1"},
                          {"30/01/01", "1"}};
    for (const Case& c : cases) {
        AdsPlace place;  // today is 2026/05/01
        place.server.scriptNext(kBalance, Reply::text(std::string("1|5|") + c.date));
        Shown shown(place);
        shown.appear();
        EXPECT_EQ(defaults().string(keys::MoneyDate), std::optional<QString>(c.moneyDate)) << c.date;
        EXPECT_EQ(defaults().string(keys::Money), std::optional<QString>("5")) << c.date;
    }
}

TEST(DialPadHeader, TheOnlineCountNeedsASecondField) {
    struct Case {
        std::optional<std::string> reply;  // nothing: the local service's own answer
        const char* shown;
    };
    // At least two fields are needed: "1|86" shows 在线人数:86, while a single field or an empty reply
    // leaves 在线.
    const Case cases[] = {
        {std::nullopt, "在线人数:1286"},
        {"1|86", "在线人数:86"},
        {"1", "在线"},
        {"", "在线"},
    };
    for (const Case& c : cases) {
        AdsPlace place;
        if (c.reply) place.server.scriptNext(kInfo, Reply::text(*c.reply));
        Shown shown(place);
        EXPECT_EQ(shown.header.leftLabel()->text(), QStringLiteral("在线"));
        shown.header.requestData();
        ASSERT_TRUE(
            waitFor([&] { return place.server.requestsTo(kInfo).size() == 1 && shown.header.pendingRequests() == 0; }));
        EXPECT_EQ(shown.header.leftLabel()->text(), QString::fromUtf8(c.shown)) << c.reply.value_or("(service)");
        const auto request = place.server.lastRequestTo(kInfo);
        EXPECT_EQ(request->fieldNames(),
                  (std::vector<std::string>{"mobile", "softid", "platform", "md5", "multiAgent"}));
        EXPECT_EQ(request->fieldOr("platform"), "iphone");
    }
    // A failed request leaves "在线".
    AdsPlace place;
    place.server.scriptAlways(kInfo, Reply::dropped());
    Shown shown(place);
    shown.header.requestData();
    // The request is dropped, so this waits up to 60000 for it to give up.
    ASSERT_TRUE(waitFor([&] { return shown.header.pendingRequests() == 0; }, 60000))
        << place.server.requestsTo(kInfo).size();
    EXPECT_EQ(shown.header.leftLabel()->text(), QStringLiteral("在线"));
}

// A header with the notice in it, wired as the dial pad wires them.
struct HeaderWithNotice {
    AdsPlace& place;
    QWidget screen;
    DialPadHeader header{place.services, &screen};
    // notice is built from header's view and labels, so it must stay declared after header.
    ScrollingNotice notice{place.services.settings(), platform::ui::DelayScheduler::current(), header.view(),
                           header.leftLabel(), header.rightLabel()};

    explicit HeaderWithNotice(AdsPlace& p) : place(p) {
        // Each change of label text moves the notice's window, so it can be placed whichever reply
        // arrives first.
        QObject::connect(&header, &DialPadHeader::textsChanged, &notice, &ScrollingNotice::placeWindow);
        screen.resize(320, 40);
        screen.show();
    }
    void online(const std::string& reply) {
        place.server.scriptNext(kInfo, Reply::text(reply));
        const size_t before = place.server.requestsTo(kInfo).size();
        header.requestData();
        EXPECT_TRUE(
            waitFor([&] { return place.server.requestsTo(kInfo).size() > before && header.pendingRequests() == 0; }));
    }
    void balance(const std::string& reply) {
        place.server.scriptNext(kBalance, Reply::text(reply));
        const size_t before = place.server.requestsTo(kBalance).size();
        header.queryMoney();
        EXPECT_TRUE(waitFor(
            [&] { return place.server.requestsTo(kBalance).size() > before && header.pendingRequests() == 0; }));
    }
    // The reply holds a single item, which the notice shows unnumbered.
    void scrolling(const std::string& item) {
        place.server.scriptNext(
            kAd, Reply::xml("<root><ret><code>0</code><adtotal>1</adtotal><url0>" + item + "</url0></ret></root>"));
        notice.requestForScrollText();
        EXPECT_TRUE(waitFor([&] { return notice.isRunning(); }));
    }
    // The notice's window is clear of both labels' texts, which are drawn whole.
    void expectApart(const std::string& when) {
        const QRect left = drawnText(header.leftLabel());
        const QRect right = drawnText(header.rightLabel());
        EXPECT_TRUE(header.leftLabel()->geometry().contains(left) || left.isEmpty()) << when;
        EXPECT_TRUE(header.rightLabel()->geometry().contains(right) || right.isEmpty()) << when;
        // A missing or hidden window has nothing to overlap. Otherwise it must not overlap either
        // label's drawn text.
        if (!notice.window() || !notice.window()->isVisible()) return;
        const QRect window = notice.window()->geometry();
        EXPECT_GT(window.width(), 0) << when;
        EXPECT_FALSE(window.intersects(left))
            << when << " window " << window.x() << "+" << window.width() << " online ends at " << left.right();
        EXPECT_FALSE(window.intersects(right))
            << when << " window " << window.x() << "+" << window.width() << " balance starts at " << right.x();
    }
};

TEST(DialPadHeader, TheNoticeRunsBetweenTheTwoTextsWhicheverReplyComesFirst) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    defaults().setString(keys::ShowScrollOrNot, "1");
    defaults().setString(keys::BaoyueOrLiuliang, "0");
    defaults().setString(keys::ShowMin, "0");
    // Bit 0 of texts chooses the long online count, bit 1 the long balance, and bit 2 the long
    // notice. For each choice, next_permutation runs all 6 arrival orders, which makes 48 headers
    // on one AdsPlace.
    const std::array<std::string, 2> onlines = {"1|86", "1|128600000000000000"};
    const std::array<std::string, 2> balances = {"1|5|2030/01/01", "1|123456789012345.67|2030/01/01"};
    const std::array<std::string, 2> notices = {"短", "欢迎使用本地演示服务，通话清晰，资费实惠。充值送话费!"};
    for (int texts = 0; texts < 8; ++texts) {
        std::array<int, 3> order = {0, 1, 2};
        do {
            HeaderWithNotice shown(place);
            std::string when = "texts " + std::to_string(texts) + " order";
            for (int step : order) {
                when += " " + std::to_string(step);
                if (step == 0) shown.online(onlines[texts & 1]);
                if (step == 1) shown.balance(balances[(texts >> 1) & 1]);
                if (step == 2) shown.scrolling(notices[(texts >> 2) & 1]);
                shown.expectApart(when);
            }
            // Everything has arrived: the notice keeps room of its own unless
            // both texts are long enough to fill the header between them.
            const bool bothLong = (texts & 1) && (texts & 2);
            // When both texts are long, the window is hidden. Otherwise it keeps at least 40 of
            // width.
            EXPECT_EQ(shown.notice.window()->isVisible(), !bothLong) << when;
            if (!bothLong) {
                EXPECT_GE(shown.notice.window()->width(), 40) << when;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(DialPadHeader, ALongBalanceIsShownFromItsFirstDigitOrNotAtAll) {
    AdsPlace place;
    defaults().setString(keys::BaoyueOrLiuliang, "0");
    defaults().setString(keys::ShowMin, "0");
    struct Case {
        const char* plan;  // "baoyueOrLiuliang"
        const char* content;
        const char* reply;
        const char* full;  // what the label would say with room enough
    };
    const Case cases[] = {
        {"0", nullptr, "1|12.5|2030/01/01", "余额:12.5元"},
        {"0", nullptr, "1|123456789012345.67|2030/01/01", "余额:123456789012345.67元"},
        {"0", nullptr, "1|12345678901234567890123456789.99|2030/01/01", "余额:12345678901234567890123456789.99元"},
        {"1", "包月套餐:每月30元,国内通话不限时长,另送来电显示", "1|10|2030/01/01",
         "包月套餐:每月30元,国内通话不限时长,另送来电显示"},
    };
    for (const Case& c : cases) {
        defaults().setString(keys::BaoyueOrLiuliang, c.plan);
        setOrRemove(keys::Content, c.content);
        place.server.scriptNext(kBalance, Reply::text(c.reply));
        Shown shown(place);
        shown.screen.resize(320, 40);
        shown.screen.show();
        shown.appear();
        QLabel* label = shown.header.rightLabel();
        const QString full = QString::fromUtf8(c.full);
        const QString text = label->text();
        // The whole text, or its beginning up to an ellipsis: never its end alone.
        if (text != full) {
            ASSERT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
            EXPECT_TRUE(full.startsWith(text.chopped(1))) << text.toStdString();
            EXPECT_GE(text.size(), 8) << text.toStdString();
        }
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width()) << c.full;
        EXPECT_GE(label->font().pixelSize(), DialPadHeader::kSmallestFontPixels) << c.full;
        // What is drawn starts inside the label, clear of its left edge:
        // no character is cut there.
        const auto [first, last] = inkColumns(label);
        // The first inked column must be greater than 0, so the first character is not cut at the
        // label's left edge.
        EXPECT_GT(first, 0) << c.full;
        EXPECT_GT(last, first) << c.full;
    }
    // A short text keeps the header's size.
    EXPECT_EQ(Shown(place).header.rightLabel()->font().pixelSize(), DialPadHeader::kFontPixels);
}

TEST(Screenshots, DialPadHeaderWithLongTextsAndTheNoticeBetween) {
    AdsPlace place;
    platform::ui::ScopedManualScheduler clock;
    defaults().setString(keys::ShowScrollOrNot, "1");
    defaults().setString(keys::BaoyueOrLiuliang, "0");
    defaults().setString(keys::ShowMin, "0");
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        std::string online, balance;
    };
    const Shot shots[] = {
        {"dialpad-header-balance-down", "", ""},
        {"dialpad-header-long-balance", "1|86", "1|123456789012345.67|2030/01/01"},
        {"dialpad-header-long-both", "1|1286000000", "1|12345678901234567890123456789.99|2030/01/01"},
    };
    for (const Shot& shot : shots) {
        HeaderWithNotice shown(place);
        shown.scrolling("欢迎使用本地演示服务，通话清晰，资费实惠。充值送话费!");
        if (!shot.online.empty()) shown.online(shot.online);
        if (!shot.balance.empty()) shown.balance(shot.balance);
        // Moves the notice partway through its pass before the header is checked and grabbed.
        clock->advance(1200);
        shown.expectApart(shot.name);
        EXPECT_TRUE(shown.header.view()->grab().toImage().scaled(640, 40).save(
            QDir(folder).filePath(QString::fromUtf8(shot.name) + ".png")));
    }
}

TEST(BalanceReply, MinutesAtTheRate) {
    AdsPlace place;
    struct Case {
        const char* rate;
        const char* amount;
        std::optional<QString> text;
    };
    // Results use two decimals: 10 / 0.15 gives 66.67, and the 元 suffix is ignored, so 12.5元 at
    // 0.10 gives 125.00. An amount already in 分钟 is returned as it is. A zero, missing or empty
    // rate gives no text, and so does the quotient of 1e38 and 1e-45.
    const Case cases[] = {
        {"0.2", "10", QStringLiteral("50.00分钟")},
        {"0.15", "10", QStringLiteral("66.67分钟")},
        {"0.10", "12.5元", QStringLiteral("125.00分钟")},
        {"0.2", "30分钟", QStringLiteral("30分钟")},
        {"0", "10", std::nullopt},
        {nullptr, "10", std::nullopt},
        {"", "10", std::nullopt},
        {"1e-45", "1e38", std::nullopt},
    };
    for (const Case& c : cases) {
        setOrRemove(keys::Rate, c.rate);
        EXPECT_EQ(services::BalanceReply::minutesText(c.amount, defaults()), c.text)
            << (c.rate ? c.rate : "(none)") << " " << c.amount;
    }
}

}  // namespace
