#include "program/observer/PjsuaAppObserver.h"

#include <atomic>
#include <cstdio>

#include <QDebug>
#include <QString>

#include "platform/core/NotificationCenter.h"
#include "services/state/GlobalVar.h"

namespace {
std::atomic<int> g_lastRegistrationStatus{0};
}  // namespace

int PjsuaAppObserver::lastRegistrationStatus() {
    return g_lastRegistrationStatus.load();
}

void PjsuaAppObserver::onregstate(int status_code, int online_status) {
    g_lastRegistrationStatus = status_code;
    // A 200 that arrives before the account is marked online means the
    // engine came up afresh and the screens may start it again later.
    services::GlobalVar::sharedInstance().setIsPjsuaRestart(status_code == 200 && online_status == 0);
    std::printf("onregstate:%d regcode:%d\n", status_code, online_status);
    std::fflush(stdout);
}

void PjsuaAppObserver::oncallstate(int state) {
    qInfo("==PjsuaAppCallback===oncallstate========%d", state);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kCallStateNotification),
                                                       QString::asprintf("%d", state));
}
