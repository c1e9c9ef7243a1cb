#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class QGeoPositionInfoSource;

namespace platform::ui {

struct Position {
    double latitude = 0;
    double longitude = 0;
};

class TestPositionSource;

// The location service: started for updates, delivers positions on the main
// thread until stopped. Uses the system's position source where one exists;
// without one it never delivers. A test source, when installed, replaces it.
class LocationProvider : public QObject {
    Q_OBJECT
public:
    explicit LocationProvider(QObject* parent = nullptr);
    ~LocationProvider() override;

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }

    // Installs the source every provider started afterwards uses (not owned);
    // nullptr puts the system's source back.
    static void setTestSource(TestPositionSource* source);

signals:
    // An update; no value when the update carries no location.
    void positionUpdated(const std::optional<platform::ui::Position>& position);
    void authorizationChanged(int status);

private:
    friend class TestPositionSource;
    void deliver(const std::optional<Position>& position);

    bool updating_ = false;
    QGeoPositionInfoSource* system_ = nullptr;
};

// A position source driven by tests: delivers to every provider that is
// updating at that moment.
class TestPositionSource {
public:
    TestPositionSource() { LocationProvider::setTestSource(this); }
    ~TestPositionSource() { LocationProvider::setTestSource(nullptr); }

    void deliver(double latitude, double longitude);
    void deliverWithoutLocation();
    int activeProviders() const;

private:
    friend class LocationProvider;
    QList<QPointer<LocationProvider>> providers_;
};

}  // namespace platform::ui
