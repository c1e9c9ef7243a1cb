#pragma once
#include "services/state/ServiceContext.h"

// The process's service context: the process's settings store, the
// bundle's configuration files, the wall clock, the system and diagnostic
// logs and the device's network readings. Built once by the program (and
// by the tests that run the program's assembly) and handed down.
class ServiceAssembly {
public:
    static services::ServiceContext::Sources processSources();
};
