/*
 * Tests how the local and public IP addresses are found. The local address is chosen from an
 * interface list by fixed rules, so most cases feed made-up lists to addressFrom. The lister can
 * be swapped to drive the asynchronous lookup, whose completion must run on the main thread. The
 * public address comes from an HTTP lookup host read from the deployment, and any failure is
 * reported as 0.0.0.0. Installing the detector as the global WAN lookup makes a saved user
 * snapshot store that answer.
 */
#include "localservice/http/HttpServer.h"
#include "localservice/lookup/LookupRoutes.h"
#include "platform/core/UserDefaults.h"
#include "services/net/IPDetector.h"
#include "services/state/GlobalVar.h"

#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "TestPlace.h"
#include "tests/support/HeldHttpServer.h"

using services::IPDetector;

namespace {

// Builds a fake interface. ipv4 is stored in network byte order, as inet_pton gives it, and a null
// address leaves the field at its default to model an interface without IPv4.
IPDetector::InterfaceEntry entry(const char* name, const char* ipv4, bool wireless = false, bool loopback = false) {
    IPDetector::InterfaceEntry e;
    e.name = name;
    e.wireless = wireless;
    e.loopback = loopback;
    if (ipv4) {
        in_addr a{};
        inet_pton(AF_INET, ipv4, &a);
        e.ipv4 = a.s_addr;
    }
    return e;
}

// Calls the lookup and runs the event loop until its completion has run.
struct Answer {
    QString address;
    bool onMainThread = false;
    bool done = false;
    // The completion captures this, so the Answer must stay alive until done is set; each test
    // waits for done before going on.
    IPDetector::Completion completion() {
        return [this](const QString& a) {
            address = a;
            // Comparing with the application's thread shows whether the lookup hopped back to the
            // main thread before calling.
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            done = true;
        };
    }
};

}  // namespace

TEST(IPDetectorTest, LocalAddressComesFromTheChosenInterfaceAndTheLastOfItsAddresses) {
    using List = std::vector<IPDetector::InterfaceEntry>;
    struct Case {
        const char* what;
        std::optional<List> list;
        const char* preferred;
        const char* address;
    };
    // A named interface wins, and when it is missing no other interface is tried. Without a name,
    // a wireless interface is preferred even when it is listed later. The last IPv4 address of the
    // chosen interface is used, skipping entries without one. A wireless interface without IPv4
    // gives error even when a wired one has an address. With no wireless interface, the first
    // non-loopback wired entry with an address is used.
    const Case cases[] = {
        {"list unreadable", std::nullopt, "", "error"},
        {"no interfaces", List{}, "", "error"},
        {"loopback only", List{entry("lo", "127.0.0.1", false, true)}, "", "error"},
        {"two addresses on the wireless interface",
         List{entry("lo", "127.0.0.1", false, true), entry("wlan0", "192.168.1.20", true),
              entry("wlan0", nullptr, true), entry("wlan0", "10.0.0.7", true)},
         "", "10.0.0.7"},
        {"wireless listed after wired", List{entry("eth0", "172.16.0.2"), entry("wlp2s0", "192.168.1.21", true)}, "",
         "192.168.1.21"},
        {"wireless without IPv4 (Wi-Fi off)", List{entry("eth0", "172.16.0.2"), entry("wlan0", nullptr, true)}, "",
         "error"},
        {"no wireless: the first wired one with an address",
         List{entry("lo", "127.0.0.1", false, true), entry("docker0", nullptr), entry("eth0", "172.16.0.2"),
              entry("eth1", "172.17.0.3")},
         "", "172.16.0.2"},
        {"the setting names the interface", List{entry("wlan0", "192.168.1.20", true), entry("eth1", "172.17.0.3")},
         "eth1", "172.17.0.3"},
        {"the named interface is missing", List{entry("wlan0", "192.168.1.20", true)}, "en0", "error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IPDetector::addressFrom(c.list, c.preferred), QString(c.address)) << c.what;
    }
}

TEST(IPDetectorTest, LocalLookupReadsTheSettingAndAnswersOnTheMainThread) {
    TestPlace place;
    IPDetector::setInterfaceLister([] {
        return std::optional<std::vector<IPDetector::InterfaceEntry>>(
            {entry("wlan0", "192.168.1.20", true), entry("eth0", "172.16.0.2")});
    });
    // No lanInterface setting exists yet, so the wireless interface is chosen.
    EXPECT_EQ(IPDetector::getIPAddress(), "192.168.1.20");
    platform::UserDefaults::standard().setString("lanInterface", "eth0");
    Answer answer;
    IPDetector::getLANIPAddressWithCompletion(answer.completion());
    ASSERT_TRUE(waitFor([&] { return answer.done; }));
    EXPECT_EQ(answer.address, "172.16.0.2");
    EXPECT_TRUE(answer.onMainThread);
    IPDetector::setInterfaceLister({});

    // The system's own list has the loopback interface, marked so.
    const auto system = IPDetector::systemInterfaces();
    ASSERT_TRUE(system);
    bool loopback = false;
    for (const auto& e : *system) loopback = loopback || (e.loopback && e.name == "lo" && e.ipv4);
    EXPECT_TRUE(loopback);
    // Naming lo selects the loopback interface, although a list holding only loopback gives error
    // when no interface is named.
    EXPECT_EQ(IPDetector::addressFrom(system, "lo"), "127.0.0.1");
}

TEST(IPDetectorTest, PublicAddressIsTheServiceAnswerOrZerosOnAnyFailure) {
    TestPlace place;
    localservice::HttpServer lookup{"lookup"};
    localservice::installLookupRoutes(lookup);
    ASSERT_TRUE(lookup.start("127.0.0.1", 0));
    // The host:port form, which is what the wanip-host deployment value holds.
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(lookup.port());
    HeldHttpServer silent;

    struct Case {
        const char* what;
        QString host;
        std::function<void()> prepare;
        const char* address;
    };
    // The refused case stops the lookup server, so it must stay last; a case after it would have
    // no server. A scripted reply applies to the next request only, and the answer is passed on
    // untrimmed.
    const Case cases[] = {
        {"answered", hostPort, [] {}, "127.0.0.1"},
        {"answer kept as it came", hostPort,
         [&] { lookup.scriptNext("/ip", localservice::Reply::text(" 203.0.113.9\n")); }, " 203.0.113.9\n"},
        {"HTTP error", hostPort, [&] { lookup.scriptNext("/ip", localservice::Reply::text("busy", 503)); }, "0.0.0.0"},
        {"no lookup host", "", [] {}, "0.0.0.0"},
        {"silent for 8 s", QUrl(silent.baseUrl()).authority(), [] {}, "0.0.0.0"},
        {"refused", hostPort, [&] { lookup.stop(); }, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        // Set before each lookup, so every case reads its own host.
        place.setDeploy("wanip-host", c.host);
        c.prepare();
        Answer answer;
        IPDetector::getWANIPAddressWithCompletion(answer.completion());
        ASSERT_TRUE(waitFor([&] { return answer.done; })) << c.what;
        EXPECT_EQ(answer.address, QString(c.address)) << c.what;
        // Failures, the timeout included, are also reported on the main thread.
        EXPECT_TRUE(answer.onMainThread) << c.what;
    }
}

TEST(IPDetectorTest, NetworkSnapshotStoresThePublicAddressOnlyWithALookupHost) {
    TestPlace place;
    localservice::HttpServer lookup{"lookup"};
    localservice::installLookupRoutes(lookup);
    ASSERT_TRUE(lookup.start("127.0.0.1", 0));
    auto& defaults = platform::UserDefaults::standard();

    place.setDeploy("wanip-host", "");
    // With an empty host, a saved snapshot stores no remoteIP.
    IPDetector::installAsWanLookup();
    services::GlobalVar::sharedInstance().saveUserMsg();
    EXPECT_FALSE(defaults.contains("remoteIP"));

    place.setDeploy("wanip-host", QStringLiteral("127.0.0.1:%1").arg(lookup.port()));
    IPDetector::installAsWanLookup();
    services::GlobalVar::sharedInstance().saveUserMsg();
    // With a host, the address is stored asynchronously, hence the wait, and exactly one lookup
    // request is sent.
    ASSERT_TRUE(waitFor([&] { return defaults.contains("remoteIP"); }));
    EXPECT_EQ(defaults.string("remoteIP"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(lookup.requestsTo("/ip").size(), 1u);
    // Clears the global hook so that later tests do not reach this test's server.
    services::GlobalVar::setWanAddressLookup({});
}
