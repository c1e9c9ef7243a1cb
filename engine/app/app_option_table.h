// The option table of the configuration parser: 109 long options, 67 of
// which take an argument, in their fixed order (the help text lists them so).
#pragma once

#include "engine/app/app_option.h"

#include <vector>

const std::vector<app_option>& app_option_table();
