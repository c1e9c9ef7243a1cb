// Waits for what the engine tells its observer: registration (1000 for a
// 200, -1 for anything else) and call states. Shared by the benchmarks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/app/pjsua_app_callback.h"

class EngineStateWaiter : public PjsuaAppCallback {
public:
    void onregstate(int code, int) override { note(code == 200 ? 1000 : -1); }
    void oncallstate(int state) override { note(state); }

    void reset() {
        std::lock_guard<std::mutex> g(m_);
        seen_ = 0;
    }
    bool wait(int what, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, timeout, [&] { return seen_ == what; });
    }

private:
    void note(int v) {
        {
            std::lock_guard<std::mutex> g(m_);
            seen_ = v;
        }
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    int seen_ = 0;
};
