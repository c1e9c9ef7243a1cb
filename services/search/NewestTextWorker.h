#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

// Runs a search for typed text on a thread of its own, so that a keystroke
// never waits for it. Only the newest text counts: a text still waiting when
// another comes is dropped unsearched. The search returns what to do with
// its answer, which then runs on the owner's thread (dropped when the
// worker is gone by then).
class NewestTextWorker : public QObject {
public:
    using Deliver = std::function<void()>;
    using Work = std::function<Deliver(const QString& text)>;

    explicit NewestTextWorker(Work work, QObject* parent = nullptr);
    // Waits for a search under way, whose answer is then dropped.
    ~NewestTextWorker() override;

    void post(const QString& text);
    // Drops the waiting text; a search under way still answers.
    void cancel();
    // Ends the thread; later texts are ignored. Also done when the program
    // quits, before the statics the search reads go away.
    void stop();
    // Lets the worker destroy what the given function holds (a long list
    // taken out of sight), so it is not freed on the thread that paints.
    void freeOnWorker(std::function<void()> holder);

private:
    struct Queue;
    void run();

    Work work_;
    std::unique_ptr<Queue> queue_;
    std::thread thread_;
};
