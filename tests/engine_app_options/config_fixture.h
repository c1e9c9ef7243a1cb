// Loads configurations from argument lists and collects the log lines.
#pragma once

#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/app/app_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Test base class that sends every engine log line into one shared list and gives each test its
// own temporary directory, which TearDown deletes again.
class ConfigTest : public ::testing::Test {
protected:
    // The log callback captures nothing, which is why the list lives in the static lines(). Level
    // 6 keeps every message, so tests can search the text for any of them.
    void SetUp() override {
        lines().clear();
        pj_log_set_log_func(
            [](int, const char* line, int len) { lines().emplace_back(line, static_cast<size_t>(len)); });
        pj_log_set_decor(PJ_LOG_HAS_SENDER);
        pj_log_set_level(6);
        char tmpl[] = "/tmp/engine_config_XXXXXX";
        // If mkdtemp fails, the ASSERT ends SetUp early and dir stays empty.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // Puts back the logging defaults, switches off the manual clock and the running flag, then
    // deletes the test directory.
    void TearDown() override {
        app_config_set_running(PJ_FALSE);
        pj_log_set_level(0);
        pj_log_set_log_func(nullptr);
        pj_log_set_decor(PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);
        pj_clock_set_manual(false);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }

    // A function-local static shared by every test. It is cleared in SetUp and before each load,
    // so old lines never leak into a check.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    static std::string log_text() {
        std::string out;
        for (const auto& l : lines()) out += l + "\n";
        return out;
    }

    // Adds "pjsua" as argv[0] and ends argv with a null pointer. argc does not count that null:
    // {"--duration=5"} gives argc 2.
    pj_status_t load(std::vector<std::string> args, pj_str_t* uri = nullptr) {
        args.insert(args.begin(), "pjsua");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pj_str_t ignored;
        lines().clear();
        const pj_status_t status = app_load_config(static_cast<int>(args.size()), argv.data(), uri ? uri : &ignored);
        pj_log_set_level(6);  // "--log-level" may have changed it
        return status;
    }

    std::string write_file(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // A null pointer gives "" rather than reading slen.
    static std::string str(const pj_str_t& s) { return s.ptr ? std::string(s.ptr, static_cast<size_t>(s.slen)) : ""; }

    std::string dir;
};

inline const std::vector<std::string> kEngineVector = {"--dis-codec", "iLBC",        "--dis-codec",
                                                       "G722",        "--dis-codec", "GSM"};
