/*
 * Checks DeviceInfo's machine and network reporting: the pure mapping from reachability and
 * transport medium to a network text, overrides that pin the values and are cleared with an empty
 * string, and reading the network text from a thread other than the application thread, where the
 * load is queued to the application thread.
 */
#include "platform/core/DeviceInfo.h"
#include "platform/core/NetworkTypeText.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using platform::DeviceInfo;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

// A disconnected network gives the no-network text whatever the medium. An online or local link
// over Wi-Fi or Ethernet gives "WIFI". Cellular, Bluetooth, an unknown medium or unknown
// reachability gives an empty string.
TEST(DeviceInfo, NetworkTypeTexts) {
    struct Case {
        R reachability;
        M medium;
        const char* text;
    };
    const Case cases[] = {
        {R::Disconnected, M::Unknown, "无网络"}, {R::Disconnected, M::WiFi, "无网络"}, {R::Online, M::WiFi, "WIFI"},
        {R::Online, M::Ethernet, "WIFI"},        {R::Local, M::Ethernet, "WIFI"},      {R::Online, M::Cellular, ""},
        {R::Online, M::Bluetooth, ""},           {R::Online, M::Unknown, ""},          {R::Unknown, M::WiFi, ""},
    };
    // The failure message prints both enum values as integers to identify the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(platform::networkTypeTextFor(c.reachability, c.medium), QString::fromUtf8(c.text))
            << static_cast<int>(c.reachability) << "/" << static_cast<int>(c.medium);
}

TEST(DeviceInfo, TestOverridesPinAndClear) {
    // The real identifier is read before any override, so the value restored after clearing can be
    // compared against it.
    const QString real = DeviceInfo::machineIdentifier();
    EXPECT_FALSE(real.isEmpty());
    DeviceInfo::overrideMachineIdentifier("iPhone6,1");
    DeviceInfo::overrideNetworkType("4G");
    EXPECT_EQ(DeviceInfo::machineIdentifier(), "iPhone6,1");
    EXPECT_EQ(DeviceInfo::networkTypeText(), "4G");
    // An empty override removes the pin, and lookups return to the live values.
    DeviceInfo::overrideMachineIdentifier({});
    DeviceInfo::overrideNetworkType({});
    EXPECT_EQ(DeviceInfo::machineIdentifier(), real);
    const QString live = DeviceInfo::networkTypeText();
    // The live text depends on the machine running the test, so only membership in the known texts
    // is checked.
    const QStringList allowed = {"", "无网络", "WIFI", "2G", "3G", "4G"};
    EXPECT_TRUE(allowed.contains(live)) << live.toStdString();
    EXPECT_EQ(DeviceInfo::signalStrength(), std::nullopt);
}

TEST(DeviceInfo, NetworkTypeIsReadableFromAnyThread) {
    const QStringList allowed = {"", "无网络", "WIFI", "2G", "3G", "4G"};
    QString fromWorker = "unset";
    // The worker must get an allowed text immediately, before the application thread has processed
    // any events.
    std::thread worker([&] { fromWorker = DeviceInfo::networkTypeText(); });
    worker.join();
    EXPECT_TRUE(allowed.contains(fromWorker)) << fromWorker.toStdString();
    // The load queued by the worker runs on this (the application) thread.
    QCoreApplication::processEvents();
    // After the queued load runs, the text read on the application thread is still one of the
    // allowed values.
    EXPECT_TRUE(allowed.contains(DeviceInfo::networkTypeText()));
}
