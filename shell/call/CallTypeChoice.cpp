#include "shell/call/CallTypeChoice.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "shell/call/CallPresenter.h"

CallTypeChoice::CallTypeChoice(const platform::UserDefaults& settings, CallPresenter& presenter)
    : settings_(settings), presenter_(presenter) {}

void CallTypeChoice::choose(const QString& number, const QString& nameWithoutSheet, const QString& nameAfterSheet,
                            Place place) const {
    if (settings_.string(keys::DirectDial) != QStringLiteral("1")) {
        place(number, nameWithoutSheet, CallType::CallBack);
        return;
    }
    presenter_.askCallType(
        [number, nameAfterSheet, place = std::move(place)](CallType type) { place(number, nameAfterSheet, type); });
}
