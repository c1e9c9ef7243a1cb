#pragma once
#include <QString>
#include <future>

namespace platform::ui {

// Whether the desktop names a program for links of one scheme, as
// `xdg-mime query default x-scheme-handler/<scheme>` says. The query can
// take seconds, so it runs once, on a worker thread, from construction on;
// the answer is kept for the life of the object.
class SchemeHandlerQuery {
public:
    enum class Answer {
        Registered,  // a program is named
        None,        // asked, and no program is named
        Unknown,     // no xdg-utils to ask
    };

    explicit SchemeHandlerQuery(const QString& scheme);
    // Waits for a query still running.
    ~SchemeHandlerQuery();
    SchemeHandlerQuery(const SchemeHandlerQuery&) = delete;
    SchemeHandlerQuery& operator=(const SchemeHandlerQuery&) = delete;

    QString scheme() const { return scheme_; }
    // The kept answer; waits for it while the query still runs.
    Answer answer() const;
    bool isAnswered() const;

private:
    static Answer ask(const QString& scheme);

    QString scheme_;
    std::shared_future<Answer> answer_;
};

}  // namespace platform::ui
