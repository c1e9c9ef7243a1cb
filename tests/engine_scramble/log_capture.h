// Collects the engine's log lines (sender and text, no time) for a test.
#pragma once

#include "engine/base/pj_log.h"

#include <string>
#include <vector>

class LogCapture {
public:
    explicit LogCapture(int level) {
        lines().clear();
        pj_log_set_log_func(&collect);
        pj_log_set_decor(PJ_LOG_HAS_SENDER);
        pj_log_set_level(level);
    }
    ~LogCapture() {
        pj_log_set_level(0);
        pj_log_set_log_func(nullptr);
        pj_log_set_decor(PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    std::string joined() const {
        std::string out;
        for (const auto& l : lines()) out += l + "\n";
        return out;
    }
    void clear() { lines().clear(); }

private:
    static void collect(int, const char* line, int len) { lines().emplace_back(line, static_cast<size_t>(len)); }
};
