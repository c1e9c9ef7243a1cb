#include "DialPlace.h"

#include "shell/dialpad/ContactLookup.h"
#include "shell/history/CallRecordViewController.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The real contact index behind a gate: a search waits for the test to let
// it through, so "while a lookup runs" is a state the test holds. Given to
// the dial pad the test makes.
class HeldSearch {
public:
    ContactLookup::Search search() {
        return [state = state_](const QString& text) {
            std::unique_lock lock(state->mutex);
            state->started << text;
            state->changed.notify_all();
            // Long enough never to end a test, short enough to fail one that
            // would otherwise hang.
            state->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state->open; });
            lock.unlock();
            auto rows = BrevinDAO::sharedInstance().loadContactByCode(text, false);
            lock.lock();
            ++state->finished;
            return rows;
        };
    }
    ~HeldSearch() { open(); }
    // Waits for the worker to be in the search of that many texts.
    bool started(int count) {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return state_->started.size() >= count; });
    }
    int finished() {
        std::lock_guard guard(state_->mutex);
        return state_->finished;
    }
    QStringList searched() {
        std::lock_guard guard(state_->mutex);
        return state_->started;
    }
    void open() {
        std::lock_guard guard(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        QStringList started;
        int finished = 0;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(DialPadTyping, FastTypingShowsOnlyTheRowsOfTheLastText) {
    CallPlace place;
    HeldSearch held;
    QStringList shown;  // every list the screen showed, by the text its rows were found for
    DialPad pad(place, held.search());
    QObject::connect(pad.screen->dataTableView()->model(), &QAbstractItemModel::modelReset, pad.screen,
                     [&] { shown << pad.screen->rowsText(); });
    pad.type("1");
    ASSERT_TRUE(held.started(1));
    // "13" waits behind the search of "1" and is replaced by "138".
    pad.type("3");
    pad.type("8");
    EXPECT_EQ(pad.screen->keyboardView()->text(), "138");
    EXPECT_FALSE(pad.screen->isHistoryShown());
    held.open();
    ASSERT_TRUE(pad.rowsArrive());
    EXPECT_EQ(pad.rows(), (QStringList{"张 三:13800138000", "张 三:010 5432 1000"}));
    EXPECT_EQ(pad.screen->dataTableView()->model()->rowCount(), 2);
    // The answer for "1" came and was not shown; "13" was never searched.
    EXPECT_EQ(held.searched(), (QStringList{"1", "138"}));
    settle();
    EXPECT_EQ(shown, QStringList{"138"});
}

TEST(DialPadTyping, ClearingWhileALookupRunsShowsTheHistoryAndNoLateRows) {
    CallPlace place;
    BrevinDAO::sharedInstance().insertCallRecrod("13800138000", "张 三");
    HeldSearch held;
    int answers = 0;  // delivered by the lookup, shown or not
    DialPad pad(place, held.search());
    QObject::connect(pad.screen->findChild<ContactLookup*>(), &ContactLookup::found, pad.screen, [&] { ++answers; });
    pad.type("5");
    ASSERT_TRUE(held.started(1));
    pad.screen->keyboardView()->deletePhoneNumber();
    pad.screen->keyboardView()->buttonTouchUpOutside();
    pad.screen->showKeyboard();                 // the pad down: the history in sight
    EXPECT_TRUE(pad.screen->isHistoryShown());  // at once, not after the search
    held.open();
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));
    settle();
    EXPECT_TRUE(pad.screen->rows().isEmpty());
    EXPECT_EQ(pad.screen->dataTableView()->model()->rowCount(), 0);
    EXPECT_TRUE(pad.screen->isHistoryShown());
    EXPECT_TRUE(pad.screen->callRecords()->view()->isVisible());
    EXPECT_EQ(pad.screen->callRecords()->rows().size(), 1);
}

TEST(DialPadTyping, TheScreenGoesWhileALookupRuns) {
    // Held in the search as the screen goes, or let through first so that
    // its answer may be on its way: either way nothing of the screen is used.
    for (bool heldAtDeletion : {true, false}) {
        SCOPED_TRACE(heldAtDeletion);
        CallPlace place;
        HeldSearch held;
        DialPad pad(place, held.search());
        pad.type("1");
        ASSERT_TRUE(held.started(1));
        if (heldAtDeletion)
            // The search goes on once the screen is on its way out.
            QObject::connect(pad.screen, &QObject::destroyed, [&held] { held.open(); });
        else
            held.open();
        delete std::exchange(pad.screen, nullptr);
        // The screen waited for its worker: nothing of it is used afterwards.
        EXPECT_EQ(held.finished(), 1);
        settle();
    }
}

}  // namespace
