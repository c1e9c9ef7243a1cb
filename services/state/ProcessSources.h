#pragma once
#include "services/state/ServiceContext.h"

namespace services {

// The process's own parts of a service context: the process's settings
// store, the bundle's configuration files, the wall clock, the system and
// diagnostic logs and the device's network readings. The program builds its
// one context from them; an application delegate given none falls back on
// them.
ServiceContext::Sources processSources();

}  // namespace services
