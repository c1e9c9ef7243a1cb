#include "platform/ui/LocationProvider.h"

#include <QDebug>
#include <QGeoPositionInfoSource>

namespace platform::ui {

namespace {
TestPositionSource* g_testSource = nullptr;
}

LocationProvider::LocationProvider(QObject* parent) : QObject(parent) {}

LocationProvider::~LocationProvider() {
    stopUpdatingLocation();
}

void LocationProvider::setTestSource(TestPositionSource* source) {
    g_testSource = source;
}

void LocationProvider::startUpdatingLocation() {
    if (updating_) return;
    updating_ = true;
    if (g_testSource) {
        g_testSource->providers_.append(this);
        return;
    }
    if (!system_) {
        system_ = QGeoPositionInfoSource::createDefaultSource(this);
        if (!system_) {
            qInfo() << "no position source on this system; no position this launch";
            return;
        }
        connect(system_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            if (!info.isValid() || !info.coordinate().isValid()) {
                deliver(std::nullopt);
            } else {
                deliver(Position{info.coordinate().latitude(), info.coordinate().longitude()});
            }
        });
        connect(system_, &QGeoPositionInfoSource::errorOccurred, this,
                [](QGeoPositionInfoSource::Error error) { qInfo() << "position source error" << error; });
    }
    system_->startUpdates();
}

void LocationProvider::stopUpdatingLocation() {
    if (!updating_) return;
    updating_ = false;
    if (g_testSource) g_testSource->providers_.removeAll(this);
    if (system_) system_->stopUpdates();
}

void LocationProvider::deliver(const std::optional<Position>& position) {
    if (!updating_) return;
    emit positionUpdated(position);
}

void TestPositionSource::deliver(double latitude, double longitude) {
    const auto providers = providers_;
    for (const auto& p : providers) {
        if (p) p->deliver(Position{latitude, longitude});
    }
}

void TestPositionSource::deliverWithoutLocation() {
    const auto providers = providers_;
    for (const auto& p : providers) {
        if (p) p->deliver(std::nullopt);
    }
}

int TestPositionSource::activeProviders() const {
    int n = 0;
    for (const auto& p : providers_) {
        if (p && p->isUpdating()) ++n;
    }
    return n;
}

}  // namespace platform::ui
