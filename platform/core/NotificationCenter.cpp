/*
 * Keeps observers under one mutex, in a map keyed by rising tokens, so iteration follows the order
 * of addition. post copies the matching handlers as shared pointers and calls them without the
 * lock. Just before each call, it checks that the token is still registered.
 */
#include "platform/core/NotificationCenter.h"

#include <vector>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    // A function-local static, initialised once even when several threads make the first call.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler) {
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and only grow, so a removed token is never handed out again.
    const Token token = next_++;
    // The shared pointer lets a running post keep the handler alive after removeObserver.
    observers_.emplace(token, Entry{name, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NotificationCenter::post(const QString& name, const std::optional<QString>& object) {
    // Handlers run without the lock so they may add or remove observers and
    // post again; one removed meanwhile is skipped.
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, entry] : observers_)
            if (entry.name == name) targets.emplace_back(token, entry.handler);
    }
    for (const auto& [token, handler] : targets) {
        {
            std::lock_guard lock(mutex_);
            // An observer removed after the snapshot is skipped; one added during post is not in
            // the snapshot, so it is not called this time.
            if (observers_.find(token) == observers_.end()) continue;
        }
        (*handler)(object);
    }
}

}  // namespace platform
