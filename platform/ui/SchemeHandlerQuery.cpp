#include "platform/ui/SchemeHandlerQuery.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QThread>

namespace platform::ui {

SchemeHandlerQuery::SchemeHandlerQuery(const QString& scheme) : scheme_(scheme), relay_(std::make_unique<QObject>()) {
    if (auto* app = QCoreApplication::instance()) relay_->moveToThread(app->thread());
    worker_ = std::thread([this, scheme] {
        const Answer found = ask(scheme);
        {
            std::lock_guard lock(mutex_);
            answer_ = found;
        }
        // The relay outlives this thread: the destructor joins it first.
        QMetaObject::invokeMethod(
            relay_.get(), [this] { deliver(); }, Qt::QueuedConnection);
    });
}

SchemeHandlerQuery::~SchemeHandlerQuery() {
    if (worker_.joinable()) worker_.join();
}

std::optional<SchemeHandlerQuery::Answer> SchemeHandlerQuery::answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
}

void SchemeHandlerQuery::whenAnswered(QObject* context, std::function<void(Answer)> then) {
    std::optional<Answer> known;
    {
        std::lock_guard lock(mutex_);
        known = answer_;
        if (!known) {
            waiters_.push_back({context, std::move(then)});
            return;
        }
    }
    if (!context) return;
    if (context->thread() == QThread::currentThread()) {
        then(*known);
    } else {
        QMetaObject::invokeMethod(
            context, [then = std::move(then), answer = *known] { then(answer); }, Qt::QueuedConnection);
    }
}

void SchemeHandlerQuery::deliver() {
    std::vector<Waiter> waiting;
    Answer found;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(waiters_);
        found = *answer_;
    }
    for (Waiter& waiter : waiting) {
        if (!waiter.context) continue;
        if (waiter.context->thread() == QThread::currentThread()) {
            waiter.then(found);
        } else {
            QMetaObject::invokeMethod(
                waiter.context.data(), [then = std::move(waiter.then), found] { then(found); }, Qt::QueuedConnection);
        }
    }
}

SchemeHandlerQuery::Answer SchemeHandlerQuery::ask(const QString& scheme) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForStarted(2000)) return Answer::Unknown;
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return Answer::None;
    }
    const bool named = query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
                       !query.readAllStandardOutput().trimmed().isEmpty();
    return named ? Answer::Registered : Answer::None;
}

}  // namespace platform::ui
