#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QObject;

namespace platform::ui {

// Whether the desktop names a program for links of one scheme, as
// `xdg-mime query default x-scheme-handler/<scheme>` says. The query can
// take seconds, so it runs once, on a worker thread, from construction on;
// the answer is kept for the life of the object. Nothing here waits for it:
// a caller on the UI thread acts on the answer when it arrives.
class SchemeHandlerQuery {
public:
    enum class Answer {
        Registered,  // a program is named
        None,        // asked, and no program is named
        Unknown,     // no xdg-utils to ask
    };

    explicit SchemeHandlerQuery(const QString& scheme);
    // Waits for a query still running (bounded by the query's own time-outs).
    ~SchemeHandlerQuery();
    SchemeHandlerQuery(const SchemeHandlerQuery&) = delete;
    SchemeHandlerQuery& operator=(const SchemeHandlerQuery&) = delete;

    QString scheme() const { return scheme_; }
    // The kept answer; none while the desktop is still being asked.
    std::optional<Answer> answer() const;
    bool isAnswered() const { return answer().has_value(); }
    // Runs `then` with the answer on the thread of `context`: at once when
    // it is known, otherwise when it arrives; never once `context` is gone.
    void whenAnswered(QObject* context, std::function<void(Answer)> then);

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(Answer)> then;
    };

    static Answer ask(const QString& scheme);
    void deliver();

    QString scheme_;
    mutable std::mutex mutex_;
    std::optional<Answer> answer_;
    std::vector<Waiter> waiters_;
    // Lives on the application's thread; the worker posts the answer to it.
    std::unique_ptr<QObject> relay_;
    std::thread worker_;
};

}  // namespace platform::ui
