/*
 * Keeps a small command interpreter: app_cli_create allocates the state that app_cli_exec reads
 * and app_cli_destroy frees. app_cli_exec looks only at the first word of a line and sets the quit
 * flag that app_cli_quit_requested reports.
 */
#include "engine/app/pjsua_app_cli.h"

#include <sstream>

#include "engine/app/pjsua_app_common.h"

struct app_cli {
    std::string name;
    std::string title;
    std::string quit_command;
    bool quit = false;
};

pj_status_t app_cli_create(const char* name, const char* title, const char* quit_command, app_cli** p_cli) {
    PJ_ASSERT_RETURN(name && title && quit_command && p_cli, PJ_EINVAL);
    *p_cli = new app_cli{name, title, quit_command, false};
    return PJ_SUCCESS;
}

void app_cli_destroy(app_cli* cli) {
    delete cli;
}

// Returns an empty string for a null interpreter, a blank line and the hang-up command. Words
// after the first are ignored, so "h 3" still hangs up every call.
std::string app_cli_exec(app_cli* cli, const std::string& line) {
    if (cli == nullptr) return {};
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd.empty()) return {};
    if (cmd == cli->quit_command) {
        cli->quit = true;
        return "Quitting\n";
    }
    if (cmd == "h") {
        pjsua_call_hangup_all();
        return {};
    }
    if (cmd == "list_calls" || cmd == "cl") {
        std::ostringstream out;
        out << "Current call id=" << current_call.load() << "\n";
        return out.str();
    }
    return "Unknown command: " + cmd + "\n";
}

bool app_cli_quit_requested(const app_cli* cli) {
    return cli && cli->quit;
}
