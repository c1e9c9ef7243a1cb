#include "shell/dialpad/ContactLookup.h"

#include "services/db/BrevinDAO.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

struct ContactLookup::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<QString> waiting;
    QList<QList<Contact>> spent;
    bool stopping = false;
};

namespace {

ContactLookup::Search& searchOverride() {
    static ContactLookup::Search search;
    return search;
}

}  // namespace

void ContactLookup::setSearch(Search search) { searchOverride() = std::move(search); }

ContactLookup::ContactLookup(QObject* parent) : QObject(parent), queue_(std::make_unique<Queue>()) {
    Search search = searchOverride();
    if (!search)
        search = [](const QString& text) { return BrevinDAO::sharedInstance().loadContactByCode(text, false); };
    worker_ = std::thread([this, search = std::move(search)] { run(search); });
    // A program that quits without deleting the dial pad still ends the
    // worker before the database goes away with the statics.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ContactLookup::stop);
}

ContactLookup::~ContactLookup() { stop(); }

void ContactLookup::stop() {
    {
        std::lock_guard guard(queue_->mutex);
        queue_->stopping = true;
        queue_->waiting.reset();
    }
    queue_->wake.notify_one();
    if (worker_.joinable()) worker_.join();
}

void ContactLookup::lookUp(const QString& text) {
    {
        std::lock_guard guard(queue_->mutex);
        if (queue_->stopping) return;
        queue_->waiting = text;
    }
    queue_->wake.notify_one();
}

void ContactLookup::cancel() {
    std::lock_guard guard(queue_->mutex);
    queue_->waiting.reset();
}

void ContactLookup::discard(QList<Contact> rows) {
    if (!rows.isDetached()) return;  // still in use elsewhere: nothing is freed
    {
        std::lock_guard guard(queue_->mutex);
        if (queue_->stopping) return;
        queue_->spent.append(std::move(rows));
    }
    queue_->wake.notify_one();
}

void ContactLookup::run(const Search& search) {
    Queue& queue = *queue_;
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.wake.wait(lock, [&] { return queue.stopping || queue.waiting || !queue.spent.isEmpty(); });
        if (queue.stopping) return;
        // A search waiting goes first: it is what the user waits for.
        if (!queue.waiting) {
            QList<QList<Contact>> spent = std::move(queue.spent);
            queue.spent.clear();
            lock.unlock();
            spent.clear();
            lock.lock();
            continue;
        }
        const QString text = std::move(*queue.waiting);
        queue.waiting.reset();
        lock.unlock();
        QList<Contact> rows = search(text).value_or(QList<Contact>{});
        lock.lock();
        if (queue.stopping) return;
        // Posted while the lock is held: stop() cannot pass it meanwhile, so
        // this object is alive; a posted call is dropped if it then goes.
        QMetaObject::invokeMethod(
            this,
            [this, text, rows = std::move(rows)]() mutable {
                emit found(text, rows);
                // Rows that no one kept (the text changed meanwhile) are
                // freed on the worker as well.
                discard(std::move(rows));
            },
            Qt::QueuedConnection);
    }
}
