#include "engine/app/app_config.h"
#include "engine/app/app_options.h"

#include <string>

namespace {

const char* const kGroupTitles[APP_OPT_GROUP_COUNT] = {
    "General options", "Logging options", "SIP account options", "Transport options",
    "Media options",   "Video options",   "Buddy list",          "User agent options",
};

// "  --name=arg" padded to the help column, then the help; a continuation
// line starts at the help column.
void append_option(std::string& out, const app_option& o) {
    constexpr size_t kHelpColumn = 22;
    std::string head = std::string("  --") + o.name;
    if (o.arg) head += std::string("=") + o.arg;
    head += head.size() < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : std::string(2, ' ');
    out += head;
    for (const char* c = o.help; *c; ++c) {
        out += *c;
        if (*c == '\n') out += std::string(kHelpColumn, ' ');
    }
    out += '\n';
}

std::string make_usage_text() {
    std::string out = "Usage:\n  pjsua [options] [SIP URL to call]\n";
    for (int g = 0; g < APP_OPT_GROUP_COUNT; ++g) {
        out += std::string("\n") + kGroupTitles[g] + ":\n";
        for (const app_option& o : app_option_table())
            if (o.group == g) append_option(out, o);
    }
    out += "\nWhen a URL is given, the program calls it at start.\n";
    return out;
}

}  // namespace

const char* app_config_usage_text(void) {
    static const std::string text = make_usage_text();
    return text.c_str();
}
