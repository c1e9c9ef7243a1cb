#include "shell/call/Common.h"

Common::Common(Uses uses)
    : directDial_(uses.settings, uses.presenter),
      balance_(uses.settings, uses.presenter),
      choice_(uses.settings, uses.presenter),
      start_({uses.history, uses.presenter, std::move(uses.openScreen), std::move(uses.pad)}) {}

void Common::callWithNumber(const QString& number, const QString& name, CallType type) const {
    if (!directDial_.allows(type)) return;
    start_.start(number, name, type);
}

void Common::callWithNumber(const QString& number, const QString& name) const {
    start_.start(number, name, CallType::Direct);
}

void Common::showCallTypeView(const QString& number, const QString& nameWithoutSheet,
                              const QString& nameAfterSheet) const {
    choice_.choose(number, nameWithoutSheet, nameAfterSheet,
                   [this](const QString& n, const QString& name, CallType type) { callWithNumber(n, name, type); });
}
