#pragma once
#include <QString>
#include <QtGlobal>

namespace services {

// A server address with the start and end of an exchange with it. Kept for
// the clients that record server timings; no screen uses it today.
class Infro {
public:
    const QString& theIP() const { return theIP_; }
    void setTheIP(const QString& ip) { theIP_ = ip; }
    const QString& port() const { return port_; }
    void setPort(const QString& port) { port_ = port; }
    quint64 starTime() const { return starTime_; }
    void setStarTime(quint64 time) { starTime_ = time; }
    quint64 endTime() const { return endTime_; }
    void setEndTime(quint64 time) { endTime_ = time; }

private:
    QString theIP_;
    QString port_;
    quint64 starTime_ = 0;
    quint64 endTime_ = 0;
};

}  // namespace services
