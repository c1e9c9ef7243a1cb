#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// Named notifications with an optional object text. post() calls the
// observers synchronously on the posting thread, in the order they were
// added. Safe from any thread; an observer may remove itself while called.
// removeObserver() does not wait: a call already running on another thread
// finishes (its handler is kept alive until then), so a handler must hold
// what it touches (a shared or weak pointer), never a bare owner pointer.
class NotificationCenter {
public:
    using Handler = std::function<void(const std::optional<QString>& object)>;
    using Token = long;

    static NotificationCenter& defaultCenter();

    Token addObserver(const QString& name, Handler handler);
    void removeObserver(Token token);
    void post(const QString& name, const std::optional<QString>& object = std::nullopt);

private:
    struct Entry {
        QString name;
        std::shared_ptr<Handler> handler;
    };
    std::mutex mutex_;
    std::map<Token, Entry> observers_;
    Token next_ = 1;
};

}  // namespace platform
