#pragma once
#include "shell/engineport/CallEngine.h"

// The telephony engine behind the screens' engine port: its functions, and
// an observer of the program's own for every account handed to it. The
// program makes the port once and hands it down; programs and tests that
// place no real call hand down an engine-less or recording one.
class EngineAssembly {
public:
    static CallEngine make();
};
