#pragma once
#include <QString>

#include <atomic>
#include <mutex>

struct sqlite3;

// One connection to the database file, opened once it exists and shared by
// every thread and every store over the file. A statement or a transaction
// that writes holds writeLock() so that another store's write never lands
// inside it (and is never undone by its rollback).
class SqliteConnection {
public:
    explicit SqliteConnection(QString path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file once it exists; true while the connection is open.
    bool open();
    // The open connection, or null.
    sqlite3* handle() const { return db_.load(); }
    std::mutex& writeLock() { return writeLock_; }

private:
    const QString path_;
    std::mutex openLock_;
    std::mutex writeLock_;
    // Opened once by whichever thread comes first; read by every thread.
    std::atomic<sqlite3*> db_{nullptr};
};
