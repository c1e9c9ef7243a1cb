#include "platform/core/UserDefaults.h"
#include "screens/recharge/RechargeLayout.h"
#include "screens/recharge/RechargeTexts.h"

#include <gtest/gtest.h>

#include "tests/support/TestServiceContext.h"

namespace {

const QString kSoft = QStringLiteral("飞讯");

QStringList sectionNames(const RechargeLayout& layout) {
    QStringList names;
    for (int s = 0; s < layout.numberOfSections(); ++s) names << layout.row(s, 0, kSoft).label;
    return names;
}

// A layout with the brand card only and the package list of the reply.
RechargeLayout withPackages(const QString& reply, bool* added = nullptr) {
    RechargeLayout layout;
    layout.load(false, false);
    const bool ok = layout.addPackages(reply);
    if (added) *added = ok;
    return layout;
}

}  // namespace

TEST(RechargeLayout, SectionsFollowTheThreeSettings) {
    struct Case {
        const char* recStr;
        const char* openFlow;
        QStringList names;
        bool packageList;
        const char* changeFlow;
    };
    const QStringList all = {"飞讯充值卡", "移动充值卡", "联通充值卡", "电信充值卡", "流量充值"};
    const Case cases[] = {
        {nullptr, nullptr, {all[0]}, false, nullptr},
        {"1", nullptr, all.mid(0, 4), false, "0"},
        {nullptr, "1", {all[0], all[4]}, true, "1"},
        {"1", "1", all, true, "01"},
        {"01", " 1", all, true, " 1"},
        {"abc", "2", {all[0]}, false, "abc"},
        {"", "-1", {all[0]}, false, ""},
        {"1abc", nullptr, all.mid(0, 4), true, "1x"},
    };
    for (const Case& c : cases) {
        TestServiceContext services;
        platform::UserDefaults& defaults = services.settings();
        if (c.recStr) defaults.setString("recStr", c.recStr);
        if (c.openFlow) defaults.setString("openFlow", c.openFlow);
        if (c.changeFlow) defaults.setString("changeFlow", c.changeFlow);
        RechargeLayout layout;
        layout.loadFromSettings(defaults);
        EXPECT_EQ(sectionNames(layout), c.names) << c.recStr << " " << c.openFlow;
        EXPECT_EQ(RechargeLayout::wantsPackageList(defaults), c.packageList) << c.changeFlow;
    }
}

TEST(RechargeLayout, RowsHeightsAndIconsOfTheCardSections) {
    RechargeLayout layout;
    layout.load(true, true);
    ASSERT_EQ(layout.numberOfSections(), 5);
    const struct {
        const char* icon;
        const char* kind;
        int height;
        int notes;
    } expected[] = {{"quindor", "品牌充值卡", 190, 72},
                    {"ka_icon_14", "移动充值卡", 190, 72},
                    {"ka_icon_15", "联通充值卡", 190, 72},
                    {"ka_icon_3", "电信充值卡", 190, 72},
                    {"quindor", "流量充值", 260, 140}};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(layout.numberOfRows(s), 1);
        EXPECT_EQ(layout.heightForRow(s, 0), 40);
        EXPECT_EQ(layout.heightForRow(s, 1), expected[s].height);
        EXPECT_EQ(layout.titleForHeader(s), "");
        const RechargeRow head = layout.row(s, 0, kSoft);
        EXPECT_EQ(head.kind, "ItemCell");
        EXPECT_EQ(head.icon, expected[s].icon);
        EXPECT_FALSE(head.notesHeight);
        const RechargeRow input = layout.row(s, 1, kSoft);
        EXPECT_EQ(input.kind, "ChildInputCell");
        EXPECT_EQ(input.info, QString::fromUtf8(expected[s].kind));
        EXPECT_EQ(input.notesHeight, expected[s].notes);
        EXPECT_TRUE(input.icon.isEmpty());
        // Head rows highlight; input rows of the card sections do not.
        EXPECT_TRUE(layout.shouldHighlight(s, 0));
        EXPECT_FALSE(layout.shouldHighlight(s, 1));
    }
    // "#" is the service's name wherever it is shown, never in the document.
    EXPECT_EQ(layout.itemName(0), "#充值卡");
    EXPECT_EQ(layout.row(0, 1, kSoft).label,
              "此卡为飞讯公司独家发行，只能为飞讯账户充值，支持任意长度的序列号和密码。\n\n"
              "注：所有卡输入成功后，请等待3-5分钟后查询余额。充值无异议后，请再丢弃充值卡。");
}

TEST(RechargeLayout, OneSectionOpensAtATime) {
    RechargeLayout layout;
    layout.load(true, false);
    auto rows = [&] {
        QList<int> n;
        for (int s = 0; s < layout.numberOfSections(); ++s) n << layout.numberOfRows(s);
        return n;
    };
    EXPECT_EQ(rows(), (QList<int>{1, 1, 1, 1}));
    layout.selectRow(1, 0);
    EXPECT_EQ(rows(), (QList<int>{1, 2, 1, 1}));
    layout.selectRow(1, 1);  // the input row: nothing changes
    EXPECT_EQ(rows(), (QList<int>{1, 2, 1, 1}));
    layout.selectRow(3, 0);
    EXPECT_EQ(rows(), (QList<int>{1, 1, 1, 2}));
    layout.selectRow(3, 0);  // the open head row closes its section
    EXPECT_EQ(rows(), (QList<int>{1, 1, 1, 1}));
    EXPECT_FALSE(layout.blnOpen());
    layout.selectRow(3, 0);
    EXPECT_EQ(rows(), (QList<int>{1, 1, 1, 2}));
}

TEST(RechargeLayout, PackageListRepliesThatAddASectionAndThoseThatDoNot) {
    const struct {
        const char* reply;
        int packageRows;  // -1: no section added
    } cases[] = {
        {"1|[]", 0},
        {"1|[{\"id\":7,\"title\":\"100M\"}]", 1},
        {"01|[{\"id\":7,\"title\":\"100M\"},{\"id\":\"8\",\"title\":\"500M\"}]", 2},
        {"1|[{\"id\":7,\"title\":\"100M\"}]|extra", 1},
        // Elements that are not objects are skipped.
        {"1|[3,\"x\",null,[1],{\"id\":1,\"title\":\"1G\"}]", 1},
        {"", -1},
        {"1", -1},
        {"0|[]", -1},
        {"abc|[]", -1},
        {"1|{\"id\":7}", -1},
        {"1|not json", -1},
        {"1|\"text\"", -1},
        // A "|" inside the JSON cuts field 1, which then does not parse.
        {"1|[{\"id\":7,\"title\":\"a|b\"}]", -1},
    };
    for (const auto& c : cases) {
        bool added = false;
        RechargeLayout layout = withPackages(QString::fromUtf8(c.reply), &added);
        EXPECT_EQ(added, c.packageRows >= 0) << c.reply;
        if (c.packageRows < 0) {
            EXPECT_EQ(layout.numberOfSections(), 1) << c.reply;
            continue;
        }
        ASSERT_EQ(layout.numberOfSections(), 2) << c.reply;
        EXPECT_EQ(layout.itemName(1), "兑换流量");
        EXPECT_EQ(layout.row(1, 0, kSoft).icon, "quindor");
        layout.selectRow(1, 0);
        ASSERT_EQ(layout.numberOfRows(1), c.packageRows + 2) << c.reply;
        for (int r = 1; r <= c.packageRows; ++r) {
            EXPECT_EQ(layout.row(1, r, kSoft).kind, "ChildCell");
            EXPECT_EQ(layout.heightForRow(1, r), 40);
            EXPECT_TRUE(layout.shouldHighlight(1, r));
        }
        const RechargeRow notes = layout.row(1, c.packageRows + 1, kSoft);
        EXPECT_EQ(notes.kind, "FootInfoCell");
        EXPECT_EQ(notes.label, QString::fromUtf8(recharge_texts::kExchangeNotes));
        EXPECT_EQ(layout.heightForRow(1, c.packageRows + 1), 120);
        EXPECT_TRUE(layout.shouldHighlight(1, c.packageRows + 1));
    }
}

TEST(RechargeLayout, PackageRowsSplitIdAndTitleAtTheFirstUnderscores) {
    const struct {
        const char* package;
        const char* itemId;
        const char* title;
    } cases[] = {
        {"{\"id\":7,\"title\":\"100M\"}", "7", "100M"},
        {"{\"id\":\"7\",\"title\":\"100M_night\"}", "7", "100M"},
        {"{\"id\":\"a_b_c\",\"title\":\"100M\"}", "a", "b"},
        {"{\"id\":2.5,\"title\":\"x\"}", "2.5", "x"},
        {"{\"title\":\"no id\"}", "", "no id"},
        // Server titles reach the document as values, never as markup.
        {"{\"id\":1,\"title\":\"1G'/><item name='x\"}", "1", "1G'/><item name='x"},
        {"{\"id\":1,\"title\":\"&amp;<b>\"}", "1", "&amp;<b>"},
    };
    for (const auto& c : cases) {
        RechargeLayout layout = withPackages(QStringLiteral("1|[%1]").arg(QString::fromUtf8(c.package)));
        ASSERT_EQ(layout.numberOfSections(), 2) << c.package;
        layout.selectRow(1, 0);
        ASSERT_EQ(layout.numberOfRows(1), 3) << c.package;
        const RechargeRow row = layout.row(1, 1, kSoft);
        EXPECT_EQ(row.itemId, QString::fromUtf8(c.itemId)) << c.package;
        EXPECT_EQ(row.label, QString::fromUtf8(c.title)) << c.package;
    }
}

TEST(RechargeLayout, TheOpenSectionStaysOpenWhenPackagesArrive) {
    RechargeLayout layout;
    layout.load(true, false);
    layout.selectRow(2, 0);
    ASSERT_TRUE(layout.addPackages("1|[{\"id\":7,\"title\":\"100M\"}]"));
    EXPECT_EQ(layout.numberOfSections(), 5);
    EXPECT_EQ(layout.numberOfRows(2), 2);
    EXPECT_EQ(layout.numberOfRows(4), 1);
    // A second reply adds a second section, as each reply does.
    ASSERT_TRUE(layout.addPackages("1|[]"));
    EXPECT_EQ(layout.numberOfSections(), 6);
}

TEST(RechargeLayout, RedPartsOfTheNotesAreTheirFirstPoints) {
    RechargeLayout layout;
    layout.load(false, true);
    const RechargeRow topUp = layout.row(1, 1, kSoft);
    const QString topUpKeyword = QString::fromUtf8(recharge_texts::kTopUpKeyword);
    ASSERT_TRUE(topUp.redRange);
    EXPECT_EQ(topUp.redRange->first, QStringLiteral("温馨提示：\n").size());
    EXPECT_EQ(topUp.redRange->second, topUpKeyword.size());
    EXPECT_EQ(topUp.label.mid(topUp.redRange->first, topUp.redRange->second),
              "一、首次充值的号码，请先致电运营商，咨询能否使用流量叠加包;");

    ASSERT_TRUE(layout.addPackages("1|[]"));
    layout.selectRow(2, 0);
    const RechargeRow notes = layout.row(2, 1, kSoft);
    ASSERT_TRUE(notes.redRange);
    EXPECT_EQ(notes.redRange->first, 6);
    EXPECT_EQ(notes.label.mid(notes.redRange->first, notes.redRange->second),
              "一、首次兑换流量的号码，请先致电运营商，咨询能否使用流量叠加包；");
    // The card notes have no red part; the two keywords do not cross over.
    EXPECT_FALSE(layout.row(0, 1, kSoft).redRange);
    EXPECT_FALSE(RechargeLayout::keywordRange(notes.label, topUpKeyword));
    EXPECT_FALSE(RechargeLayout::keywordRange("", topUpKeyword));
}

TEST(RechargeLayout, ATemplateThatDoesNotParseGivesNoSections) {
    RechargeLayout layout;
    layout.loadText("<root><item name='a'></root>");
    EXPECT_FALSE(layout.hasRoot());
    EXPECT_EQ(layout.numberOfSections(), 0);
    EXPECT_EQ(layout.heightForRow(0, 0), 30);
    EXPECT_EQ(layout.titleForHeader(0), "");
    EXPECT_FALSE(layout.addPackages("1|[]"));
    EXPECT_EQ(layout.numberOfSections(), 0);
    // The real template parses with both cards in.
    EXPECT_TRUE(platform::xml::XmlDocument::parse(RechargeLayout::layoutText(true, true).toUtf8()));
}
