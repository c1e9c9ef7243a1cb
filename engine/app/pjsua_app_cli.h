// The command interpreter the layer creates when the switch is on. The
// engine never feeds it and it never reads standard input; commands reach it
// only through app_cli_exec.
#pragma once

#include <string>

#include "engine/base/pj_types.h"

struct app_cli;

pj_status_t app_cli_create(const char* name, const char* title, const char* quit_command, app_cli** p_cli);
void app_cli_destroy(app_cli* cli);
// Runs one command line; returns what it prints. Unknown commands say so.
std::string app_cli_exec(app_cli* cli, const std::string& line);
bool app_cli_quit_requested(const app_cli* cli);
