#pragma once
#include "shell/call/CallType.h"

#include <QString>
#include <functional>

class BrevinDAO;
class CallPresenter;
class PadDisplay;

// Starts a call of a checked number: writes its history row at dial time
// (none for a null name), opens the in-call screen and empties the dial
// pad's display. A number that cannot be dialled is told and goes nowhere.
class CallStart {
public:
    using OpenScreen = std::function<void(const QString& number, const QString& name, CallType type)>;
    using PadLookup = std::function<PadDisplay*()>;

    struct Uses {
        BrevinDAO& history;
        CallPresenter& presenter;
        OpenScreen openScreen;
        PadLookup pad;  // the pad whose display empties, or nothing
    };

    explicit CallStart(Uses uses);
    void start(const QString& number, const QString& name, CallType type) const;

private:
    Uses uses_;
};
