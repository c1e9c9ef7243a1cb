// The application's observer: restart flag and call-state notifications.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "program/observer/PjsuaAppObserver.h"
#include "platform/core/NotificationCenter.h"
#include "services/state/GlobalVar.h"

namespace {

TEST(PjsuaAppObserver, RestartFlagOnlyForA200WhileOffline) {
    PjsuaAppObserver observer;
    PjsuaAppCallback& base = observer;
    struct Case {
        int code;
        int online;
        bool restart;
    };
    auto& gv = services::GlobalVar::sharedInstance();
    for (const Case& c :
         {Case{200, 0, true}, Case{200, 1, false}, Case{401, 0, false}, Case{408, 0, false}, Case{0, 0, false}}) {
        gv.setIsPjsuaRestart(!c.restart);
        base.onregstate(c.code, c.online);
        EXPECT_EQ(gv.isPjsuaRestart(), c.restart) << c.code << "/" << c.online;
    }
}

TEST(PjsuaAppObserver, CallStatePostedSynchronouslyOnTheCallingThread) {
    PjsuaAppObserver observer;
    PjsuaAppCallback& base = observer;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<QString> seen;
    std::thread::id postedOn;
    const auto token = center.addObserver("CALLSTATENOTIFICATION", [&](const std::optional<QString>& object) {
        seen.push_back(object.value_or("<none>"));
        postedOn = std::this_thread::get_id();
    });
    std::thread worker([&] {
        for (int state : {1, 3, 4, 5, 6}) {
            base.oncallstate(state);
            // Already delivered when the call returns.
            EXPECT_EQ(seen.back(), QString::number(state));
        }
        EXPECT_EQ(postedOn, std::this_thread::get_id());
    });
    worker.join();
    center.removeObserver(token);
    EXPECT_EQ(seen, (std::vector<QString>{"1", "3", "4", "5", "6"}));
}

}  // namespace
