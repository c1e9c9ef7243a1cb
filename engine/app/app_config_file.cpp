#include "engine/app/app_config_file.h"

#include "engine/base/pj_log.h"
#include "engine/app/app_config.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const THIS_FILE = "pjsua_app_config";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::vector<std::string> app_config_line_tokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && is_blank(line[i])) ++i;
        if (i >= n || line[i] == '#') break;
        if (line[i] == '"' || line[i] == '\'') {
            const char quote = line[i++];
            const size_t start = i;
            while (i < n && line[i] != quote) ++i;
            tokens.push_back(line.substr(start, i - start));
            if (i < n) ++i;  // past the closing quote
        } else {
            const size_t start = i;
            while (i < n && !is_blank(line[i])) ++i;
            tokens.push_back(line.substr(start, i - start));
        }
    }
    return tokens;
}

pj_status_t app_read_config_file(const char* filename, const std::vector<std::string>& args,
                                 std::vector<std::string>& out) {
    std::FILE* f = std::fopen(filename, "rt");
    if (!f) {
        PJ_LOG(1, (THIS_FILE, "Unable to open config file %s", filename));
        return APP_CONFIG_FAIL;
    }
    out.clear();
    out.push_back(args.empty() ? std::string("pjsua") : args[0]);
    char line[200];
    bool too_many = false;
    while (!too_many && std::fgets(line, sizeof(line), f)) {
        size_t len = std::strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        for (auto& token : app_config_line_tokens(std::string(line, len))) {
            if (out.size() >= APP_MAX_ARGS) {
                too_many = true;
                break;
            }
            out.push_back(std::move(token));
        }
    }
    std::fclose(f);
    for (size_t i = 1; !too_many && i < args.size(); ++i) {
        if (out.size() >= APP_MAX_ARGS)
            too_many = true;
        else
            out.push_back(args[i]);
    }
    if (too_many) {
        PJ_LOG(1, (THIS_FILE, "Too many arguments specified in cmd line/config file"));
        return APP_CONFIG_FAIL;
    }
    return PJ_SUCCESS;
}
