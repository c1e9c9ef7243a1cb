/*
 * Tests GlobalVar's helpers against the pinned fixture: the carrier from the stored number's
 * prefix, device names, MD5 hex of text, certificate and multi-agent values, wraparound elapsed
 * time, clock stamps, and addresses taken from the store with bundle fallbacks. Further tests
 * check that logging out removes only the login keys on disk, and that the shared instance is a
 * single object across threads. Others check how relay lists are read and how the local log file
 * is created. Snapshots, diagnostic lines, alerts and signal strength are checked through
 * replaceable hooks, a log capture and file listings.
 */
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/LoginState.h"
#include "StateFixture.h"

#include "platform/core/PropertyList.h"

#include <QDirIterator>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using services::GlobalVar;

namespace {
class GlobalVarTest : public StateTest {};

// Collects what goes to the log while it lives.
class LogCapture {
public:
    // Installs handle as the Qt message handler and puts the previous one back on destruction, so
    // capture covers only this object's lifetime. lines() is a function-local static shared by
    // every instance and is never cleared here.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    // The message type and context are ignored, and only the text is appended.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
    QtMessageHandler previous_;
};
}  // namespace

TEST_F(GlobalVarTest, CarrierByTheFirstThreeDigitsOfTheStoredNumber) {
    // Only the first three digits decide: "139" alone maps like a full number, while "13" is too
    // short. A country prefix, non-ASCII digits, an absent key and prefixes not in the table such
    // as 170 all give -1.
    const std::pair<std::optional<QString>, int> cases[] = {
        {"13912345678", 0},
        {"13400000000", 0},
        {"14700000000", 0},
        {"18800000000", 0},
        {"18912345678", 1},
        {"13300000000", 1},
        {"15300000000", 1},
        {"18100000000", 1},
        {"13012345678", 2},
        {"14500000000", 2},
        {"15600000000", 2},
        {"18600000000", 2},
        {"17012345678", -1},
        {"15400000000", -1},
        {"139", 0},
        {"13", -1},
        {"", -1},
        {std::nullopt, -1},
        {"+8613912345678", -1},
        {QString::fromUtf8("一三九"), -1},
    };
    for (const auto& [number, carrier] : cases) {
        // An absent key is made by removal, so it is tested apart from an empty string.
        if (number)
            store().setString(keys::LoginUserKey, *number);
        else
            store().remove(keys::LoginUserKey);
        EXPECT_EQ(GlobalVar::getTypeByPhoneNumber(), carrier) << number.value_or("<absent>").toStdString();
    }
}

TEST_F(GlobalVarTest, DeviceNamesFromTheMachineIdentifier) {
    // Identifiers not in the table come back unchanged, and the two simulator identifiers share
    // one name.
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone1,1", "iPhone 2G (A1203)"},
        {"iPhone3,1", "iPhone 4 (A1332)"},
        {"iPhone3,2", "iPhone 4 (A1332)"},
        {"iPhone3,3", "iPhone 4 (A1349)"},
        {"iPhone5,4", "iPhone 5C (A1507/A1516/A1526/A1529)"},
        {"iPhone7,1", "iPhone 6 Plus (A1522/A1524)"},
        {"iPhone7,2", "iPhone 6 (A1549/A1586)"},
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
        {"iPad4,1", "iPad4,1"},
        {"aarch64", "aarch64"},
    };
    for (const auto& [machine, name] : cases) {
        platform::DeviceInfo::overrideMachineIdentifier(machine);
        EXPECT_EQ(GlobalVar::platformString(), name) << machine;
    }
}

TEST_F(GlobalVarTest, Md5OfTextAsLowercaseHex) {
    const std::pair<QString, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {QString::fromUtf8("中文"), "a7bac2239fcdcb3a067903d8077c4a07"},
        {QString::fromUtf8("测试号码13800138000"), "f56db1eadb6f262c86b685b3d367706d"},
        {QString::fromUtf8("a+b c&d=é"), "f1c4486604b1034aa9fe8740098e1571"},
        // Hashed up to the first NUL, as the C string it was.
        {QString::fromUtf8("ab\0cd", 5), "187ef4436122d1cc2f40dc2b92f0eba0"},
    };
    for (const auto& [text, hex] : cases) EXPECT_EQ(GlobalVar::md5Str(text), hex) << text.toStdString();
    // A number is hashed as its text.
    EXPECT_EQ(GlobalVar::md5Str(qint64(123)), "202cb962ac59075b964b07152d234b70");
}

TEST_F(GlobalVarTest, CertificateOnlyWhenAgentAdIsOne) {
    // Six AgentAd states are crossed with three certificate states.
    const std::optional<QString> agentAds[] = {std::nullopt, "1", "0", "", "11", " 1"};
    const std::optional<QString> certs[] = {std::nullopt, "C8001", ""};
    for (const auto& agentAd : agentAds)
        for (const auto& cert : certs) {
            agentAd ? store().setString(keys::AgentAd, *agentAd) : store().remove(keys::AgentAd);
            cert ? store().setString(keys::CertNum, *cert) : store().remove(keys::CertNum);
            // When AgentAd is exactly "1" the expected result is cert itself, so an absent cert
            // stays nullopt. Any other AgentAd, including "11" and " 1", gives an empty string
            // rather than nullopt.
            const std::optional<QString> expected = agentAd == QString("1") ? cert : std::optional<QString>(QString());
            EXPECT_EQ(GlobalVar::getTheCertNum(), expected)
                << agentAd.value_or("<absent>").toStdString() << " / " << cert.value_or("<absent>").toStdString();
        }
}

TEST_F(GlobalVarTest, MultiAgentDefaultsToOne) {
    EXPECT_EQ(GlobalVar::getMultiAgentStr(), "1");
    // An empty stored value counts as unset and falls back to "1".
    store().setString(keys::MultiAgent, "");
    EXPECT_EQ(GlobalVar::getMultiAgentStr(), "1");
    store().setString(keys::MultiAgent, "3");
    EXPECT_EQ(GlobalVar::getMultiAgentStr(), "3");
}

TEST_F(GlobalVarTest, ElapsedTimeWrapsModulo2To64) {
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    // Elapsed is after minus before in unsigned 64-bit arithmetic: 1250 to 1000 gives 2^64 - 250,
    // which is max - 249, and max to 0 gives 1.
    const std::tuple<quint64, quint64, quint64> cases[] = {
        {1000, 1000, 0}, {1000, 1250, 250}, {1250, 1000, max - 249}, {max, 0, 1}, {0, max, max},
    };
    for (const auto& [before, after, elapsed] : cases)
        EXPECT_EQ(GlobalVar::preRequestTimeAndAfterRequestTime(before, after), elapsed) << before << " -> " << after;
}

TEST_F(GlobalVarTest, StampsAndDatesFollowTheClock) {
    // Milliseconds are set so the stamp is checked to the millisecond, while the date string
    // leaves them out.
    setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890)));
    EXPECT_EQ(GlobalVar::getTimeChuo(), quint64(nowMs_));
    EXPECT_EQ(GlobalVar::getBundleIdentifierAndCurrentDate(), "2026-03-04 05:06:07  com.brevin.phone");
    EXPECT_EQ(GlobalVar::getVersion(), QString::fromUtf8("版本号 1.0.0"));
}

TEST_F(GlobalVarTest, LogOutRemovesOnlyTheLoginKeys) {
    const char* gone[] = {keys::LoginUserKey, keys::LoginUserNumber, keys::LoginUserPass, keys::LoginUserRepass,
                          keys::Zuixinyouhui, keys::VipName,         keys::VipUrl};
    const char* kept[] = {keys::CertNum,    keys::DirectDial, keys::Money,     keys::MoneyDate,
                          keys::MultiAgent, keys::KefuCall,   keys::RequsetIp, keys::Bendiquhao};
    for (const char* key : gone) store().setString(key, "x");
    for (const char* key : kept) store().setString(key, "y");
    // hasBoundAccount is true while the login keys are present.
    EXPECT_TRUE(services::LoginState::hasBoundAccount());

    services::LoginState::removeLoginKeys();
    // Reloading from disk shows the removal was written out and not only dropped in memory.
    store().reload();  // what was removed is removed on disk too
    for (const char* key : gone) EXPECT_FALSE(store().contains(key)) << key;
    for (const char* key : kept) EXPECT_EQ(store().string(key), QString("y")) << key;
    EXPECT_FALSE(services::LoginState::hasBoundAccount());
}

TEST_F(GlobalVarTest, BaseAddressLivesInTheStoreAndSurvivesARestart) {
    auto& state = GlobalVar::sharedInstance();
    EXPECT_EQ(state.requestIp(), std::nullopt);
    // setRequestIp syncs the store exactly once, as syncCount shows, and the reload then shows the
    // value on disk under the key REQUSET_IP.
    const int syncs = store().syncCount();
    state.setRequestIp("http://127.0.0.1:8008/api/user2.0");
    EXPECT_EQ(store().syncCount(), syncs + 1);
    store().reload();
    EXPECT_EQ(store().string("REQUSET_IP"), QString("http://127.0.0.1:8008/api/user2.0"));
    EXPECT_EQ(state.requestIp(), QString("http://127.0.0.1:8008/api/user2.0"));
}

TEST_F(GlobalVarTest, OneInstanceFromManyThreadsAndAFlagBothSee) {
    std::vector<std::thread> threads;
    // Eight threads race to fetch the instance and each writes the flag. Joining them finishes
    // every write before the pointers are compared.
    std::vector<GlobalVar*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = &GlobalVar::sharedInstance();
            seen[i]->setIsPjsuaRestart(i % 2 == 0);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<GlobalVar*>(seen.begin(), seen.end()).size(), 1u);
    auto& state = GlobalVar::sharedInstance();
    // The write made on another thread is read after join, which orders it before the read.
    std::thread sipWorker([&] { state.setIsPjsuaRestart(true); });
    sipWorker.join();
    EXPECT_TRUE(state.isPjsuaRestart());
    state.setIsPjsuaRestart(false);
    EXPECT_FALSE(state.isPjsuaRestart());
}

TEST_F(GlobalVarTest, AddressesFromStoreOrBundle) {
    // An empty stored address counts as unset and falls back to the bundle's value, while a
    // non-empty one is used as is.
    EXPECT_EQ(GlobalVar::getPrefixUrl(), "http://127.0.0.1:8008/public/proxy.php");
    store().setString(keys::FinalUrl, "");
    EXPECT_EQ(GlobalVar::getPrefixUrl(), "http://127.0.0.1:8008/public/proxy.php");
    store().setString(keys::FinalUrl, "http://10.1.1.1/p.php");
    EXPECT_EQ(GlobalVar::getPrefixUrl(), "http://10.1.1.1/p.php");

    EXPECT_EQ(GlobalVar::getFinalExtaUrl(), "http://127.0.0.1:8008/api/config/getconfig.php");
    store().setString(keys::FinalKuozhanUrl, "");
    EXPECT_EQ(GlobalVar::getFinalExtaUrl(), "http://127.0.0.1:8008/api/config/getconfig.php");
    store().setString(keys::FinalKuozhanUrl, "http://cfg/x");
    EXPECT_EQ(GlobalVar::getFinalExtaUrl(), "http://cfg/x");
}

TEST_F(GlobalVarTest, RelayListOnlyWithAtLeastOneAddress) {
    const QString path = GlobalVar::getFilePath("zhongzhuanUrl.plist");
    // GlobalVar's file paths lie in the Documents subfolder of the data folder.
    EXPECT_EQ(path, dataDir() + "/Documents/zhongzhuanUrl.plist");
    // An absent file, an empty list and a dictionary each give nullopt. A non-empty list comes
    // back in file order.
    EXPECT_EQ(GlobalVar::getZhongzhuanUrls(), std::nullopt);
    ASSERT_TRUE(platform::PropertyList::writeFileAtomically(path, QVariantList{}));
    EXPECT_EQ(GlobalVar::getZhongzhuanUrls(), std::nullopt);
    ASSERT_TRUE(platform::PropertyList::writeFileAtomically(path, QVariantMap{{"a", "b"}}));
    EXPECT_EQ(GlobalVar::getZhongzhuanUrls(), std::nullopt);
    ASSERT_TRUE(platform::PropertyList::writeFileAtomically(path, QVariantList{"http://r1:8008", "http://r2:8008"}));
    EXPECT_EQ(GlobalVar::getZhongzhuanUrls(), (QStringList{"http://r1:8008", "http://r2:8008"}));
}

TEST_F(GlobalVarTest, LocalLogIsCopiedOnceAndNeverOverwritten) {
    const QString target = GlobalVar::getFilePath("result.txt");
    // The first call creates result.txt. The second finds the file and leaves its contents, which
    // the test has just replaced, as they are.
    GlobalVar::createEditableDataBaseIfNeeded();
    ASSERT_TRUE(QFileInfo::exists(target));
    writeFile(target, "kept");
    GlobalVar::createEditableDataBaseIfNeeded();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept");
}

TEST_F(GlobalVarTest, SnapshotStoresNetworkAndTimeAndTheAddressWhenItComes) {
    setNow(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    GlobalVar::AddressCompletion pending;
    // The hook keeps the completion instead of calling it, so the test sees saveUserMsg return
    // before any address arrives and can deliver one afterwards.
    GlobalVar::setWanAddressLookup([&](GlobalVar::AddressCompletion done) { pending = done; });
    GlobalVar::sharedInstance().saveUserMsg();
    EXPECT_EQ(store().string("apn"), QString("WIFI"));
    EXPECT_EQ(store().string("theDate"), QString("2026-01-02 03:04:05"));
    EXPECT_EQ(store().boolean("isRecMsg"), true);
    EXPECT_FALSE(store().contains("remoteIP"));  // not waited for
    ASSERT_TRUE(pending);
    // Calling the completion later writes remoteIP, and the reload shows the value reached disk.
    pending("203.0.113.7");
    store().reload();
    EXPECT_EQ(store().string("remoteIP"), QString("203.0.113.7"));

    // Without a lookup no address is stored.
    GlobalVar::setWanAddressLookup({});
    // remoteIP is removed first, so its absence after the next snapshot shows no lookup took
    // place.
    store().remove("remoteIP");
    GlobalVar::sharedInstance().saveUserMsg();
    EXPECT_FALSE(store().contains("remoteIP"));
}

TEST_F(GlobalVarTest, DiagnosticLinesLeaveNoTrace) {
    store().setString(keys::LoginUserKey, "13800138000");
    const int syncs = store().syncCount();
    // Lists every file under the data folder with its size, so a new file or a grown one makes the
    // two listings differ.
    auto listing = [&] {
        QStringList files;
        QDirIterator it(dataDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next() + ":" + QString::number(QFileInfo(it.filePath()).size());
        return files;
    };
    const QStringList before = listing();
    // Neither the file listing nor the store's sync count changes, so the line is kept nowhere on
    // disk.
    GlobalVar::writeTheInfoToTheLocal("\nline|0|host|balance|1001|WIFI|13800138000|12 \n");
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(store().syncCount(), syncs);
}

TEST_F(GlobalVarTest, AlertGoesThroughThePresenter) {
    QStringList shown;
    // The presenter captures shown by reference and is cleared right after the alert, before shown
    // goes out of scope.
    GlobalVar::setAlertPresenter([&](const QString& title, const QString& message, const QString& button) {
        shown << title << message << button;
    });
    // alert supplies the title and button text itself, and only the message comes from the caller.
    GlobalVar::alert(QString::fromUtf8("请先绑定账户在操作."));
    GlobalVar::setAlertPresenter({});
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("温馨提示"), QString::fromUtf8("请先绑定账户在操作."),
                                  QString::fromUtf8("确定")}));
}

TEST_F(GlobalVarTest, SignalStrengthWithoutThePlatformReadingLogsThatAndGivesZero) {
    // lines() is static, so it is cleared before the capture starts to drop text logged by earlier
    // tests.
    LogCapture::lines().clear();
    {
        LogCapture capture;
        // With no platform reading, the result is 0 and exactly one line is logged.
        EXPECT_EQ(GlobalVar::getCarrierNetWorkSignal(), 0);
    }
    EXPECT_EQ(LogCapture::lines(), QStringList{"Could not find CTGetSignalStrength"});
}
