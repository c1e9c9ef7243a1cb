// Reader of configuration files: the options of a file, written as on the
// command line, one or more a line.
#pragma once

#include "engine/base/pj_types.h"

#include <string>
#include <vector>

// Builds the new argument vector: the program name (args[0]), the file's
// tokens, then args[1..]. Lines are read up to 199 characters at a time;
// tokens are cut at blanks, tabs, CR and LF; a token starting with a double
// or single quote runs to the matching quote (quotes dropped); a token
// starting with "#" ends the line. More than 128 arguments in all fail.
// Returns 0, or -1 after logging the reason.
pj_status_t app_read_config_file(const char* filename, const std::vector<std::string>& args,
                                 std::vector<std::string>& out);

// The tokens of one line, as above.
std::vector<std::string> app_config_line_tokens(const std::string& line);
