#pragma once
// Shared by the call-history tests: calls written at chosen moments, with
// "today" held at kToday.
#include "services/db/BrevinDAO.h"
#include "services/state/Clock.h"
#include "tests/shell_call/CallPlace.h"

#include <QDateTime>

inline const QDateTime kToday(QDate(2026, 12, 12), QTime(15, 30));
inline const QString kTodayText = QStringLiteral("2026-12-12");

// The database writes calls at the given moments; "today" is kToday.
struct History {
    explicit History(CallPlace&) {
        services::Clock::setSourceForTesting([] { return kToday.toMSecsSinceEpoch(); });
    }
    ~History() {
        services::Clock::setSourceForTesting({});
        BrevinDAO::sharedInstance().setClock([] { return QDateTime::currentDateTime(); });
    }
    void call(const QString& number, const QString& name, const QDateTime& at) {
        BrevinDAO::sharedInstance().setClock([at] { return at; });
        BrevinDAO::sharedInstance().insertCallRecrod(number, name);
    }
};
