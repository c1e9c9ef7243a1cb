// Collects the engine's log lines while it lives, from whichever thread
// writes them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/pj_log.h"

namespace engine_test {

class LogLines {
public:
    // level < 0 keeps the level as it is.
    explicit LogLines(int level = -1) : level_(pj_log_get_level()), func_(pj_log_get_log_func()) {
        {
            std::lock_guard<std::mutex> g(mutex());
            lines().clear();
        }
        pj_log_set_log_func([](int, const char* line, int len) {
            std::lock_guard<std::mutex> g(mutex());
            lines().emplace_back(line, static_cast<size_t>(len));
        });
        if (level >= 0) pj_log_set_level(level);
    }
    ~LogLines() {
        pj_log_set_level(level_);
        pj_log_set_log_func(func_);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // The first line holding text; empty when none does.
    std::string containing(const std::string& text) const {
        std::lock_guard<std::mutex> g(mutex());
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return l;
        return {};
    }
    int count(const std::string& text) const {
        std::lock_guard<std::mutex> g(mutex());
        int n = 0;
        for (const auto& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    int level_;
    pj_log_func* func_;
};

}  // namespace engine_test
