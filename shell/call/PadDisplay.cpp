#include "shell/call/PadDisplay.h"

namespace {
PadDisplay* sharedPad = nullptr;
}

PadDisplay::PadDisplay() {
    sharedPad = this;
}

// Destroying any pad clears the shared one.
PadDisplay::~PadDisplay() {
    sharedPad = nullptr;
}

PadDisplay* PadDisplay::shared() {
    return sharedPad;
}
