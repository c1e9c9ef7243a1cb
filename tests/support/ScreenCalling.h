#pragma once
// The calling entry wired as the program wires it, for the screen tests:
// notices and sheets over the key window, the process's settings and
// database, and the in-call screen.
#include "platform/core/UserDefaults.h"
#include "services/db/BrevinDAO.h"
#include "shell/call/CallViewController.h"
#include "shell/call/Common.h"
#include "shell/call/PadDisplay.h"
#include "shell/call/ScreenCallPresenter.h"

inline const Common& screenCalling() {
    static ScreenCallPresenter presenter;
    static const Common common({platform::UserDefaults::standard(), BrevinDAO::sharedInstance(), presenter,
                                &CallViewController::callWithNumber, &PadDisplay::shared});
    return common;
}
