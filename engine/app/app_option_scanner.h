// The long-option scanner over an argument vector, finding entries of the
// option table.
#pragma once

#include "engine/app/app_option.h"

#include <string>
#include <vector>

// One step of the scanner.
struct app_scan_item {
    enum Kind { OPTION, NON_OPTION, BAD } kind;
    int code = 0;                        // OPTION
    const app_option* option = nullptr;  // OPTION
    std::string arg;                     // OPTION with argument, or NON_OPTION text
    std::string text;                    // the argument as written (for messages)
};

// Scans argv[1..] in order: options with their arguments, non-options
// (everything after "--" is a non-option), and arguments that are not valid
// options (unknown, ambiguous, missing or unexpected argument). A unique
// prefix of an option name is accepted.
std::vector<app_scan_item> app_scan_args(const std::vector<std::string>& args);
