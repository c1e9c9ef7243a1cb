// The option table of the configuration parser: 109 long options, 67 of
// which take an argument, in their fixed order (the help text lists them so);
// and beside it the table of ranges, one row for each of the 40 options that
// take numbers, through which every number on the command line is read.
#pragma once

#include "engine/app/app_option.h"

#include <vector>

const std::vector<app_option>& app_option_table();
const std::vector<app_option_range>& app_option_ranges();
// The range of a number option's code; null for any other option.
const app_option_range* app_option_range_of(int code);
