// The option table of the configuration parser: 109 long options, 67 of
// which take an argument. Each entry carries its group, argument and help
// line (the help text is made from it), how its argument is read and the
// setter that stores it; the table of ranges beside it bounds every number;
// a scanner over an argument vector finds the entries.
#pragma once

#include "engine/app/app_option.h"
#include "engine/app/app_option_codes.h"
#include "engine/app/app_option_scanner.h"
#include "engine/app/app_option_table.h"
