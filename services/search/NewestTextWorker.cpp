/*
 * Keeps at most one waiting text in a mutex-guarded Queue. post replaces that text and wakes the
 * thread, which runs work_ without the lock and queues the returned Deliver onto this object's
 * thread. Holders handed to freeOnWorker are destroyed on the worker when no text waits. stop
 * raises stopping, drops the text and joins the thread; leftover holders are then freed on the
 * caller's thread.
 */
#include "services/search/NewestTextWorker.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

struct NewestTextWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<QString> waiting;
    std::vector<std::function<void()>> spent;
    bool stopping = false;
};

NewestTextWorker::NewestTextWorker(Work work, QObject* parent)
    : QObject(parent), work_(std::move(work)), queue_(std::make_unique<Queue>()) {
    // Started last, after work_ and queue_ exist, since run reads both.
    thread_ = std::thread([this] { run(); });
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &NewestTextWorker::stop);
}

NewestTextWorker::~NewestTextWorker() {
    stop();
}

void NewestTextWorker::stop() {
    {
        std::lock_guard guard(queue_->mutex);
        queue_->stopping = true;
        // Dropped, so the worker returns instead of starting another search.
        queue_->waiting.reset();
    }
    queue_->wake.notify_one();
    if (thread_.joinable()) thread_.join();
    queue_->spent.clear();
}

void NewestTextWorker::post(const QString& text) {
    {
        std::lock_guard guard(queue_->mutex);
        if (queue_->stopping) return;
        // Overwrites any text not yet taken, so only the newest one is searched.
        queue_->waiting = text;
    }
    queue_->wake.notify_one();
}

void NewestTextWorker::cancel() {
    std::lock_guard guard(queue_->mutex);
    queue_->waiting.reset();
}

void NewestTextWorker::freeOnWorker(std::function<void()> holder) {
    {
        std::lock_guard guard(queue_->mutex);
        if (queue_->stopping) return;  // freed here, as the caller's own
        queue_->spent.push_back(std::move(holder));
    }
    queue_->wake.notify_one();
}

void NewestTextWorker::run() {
    Queue& queue = *queue_;
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.wake.wait(lock, [&] { return queue.stopping || queue.waiting || !queue.spent.empty(); });
        if (queue.stopping) return;
        // A search waiting goes first: it is what the user waits for.
        if (!queue.waiting) {
            // The holders are moved out and destroyed without the lock, so a long free never
            // blocks post.
            std::vector<std::function<void()>> spent = std::move(queue.spent);
            queue.spent.clear();
            lock.unlock();
            spent.clear();
            lock.lock();
            continue;
        }
        const QString text = std::move(*queue.waiting);
        queue.waiting.reset();
        lock.unlock();
        // The search runs unlocked, so post can replace the waiting text meanwhile.
        Deliver deliver = work_(text);
        lock.lock();
        // A search that ends after stop has its answer dropped.
        if (queue.stopping) return;
        // Posted while the lock is held: stop() cannot pass it meanwhile, so
        // this object is alive; a posted call is dropped if it then goes.
        QMetaObject::invokeMethod(
            this,
            [deliver = std::move(deliver)] {
                if (deliver) deliver();
            },
            Qt::QueuedConnection);
    }
}
