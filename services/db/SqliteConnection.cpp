#include "services/db/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <sqlite3.h>

SqliteConnection::SqliteConnection(QString path) : path_(std::move(path)) {}

SqliteConnection::~SqliteConnection() {
    if (sqlite3* db = db_.load()) sqlite3_close(db);
}

bool SqliteConnection::open() {
    std::lock_guard guard(openLock_);
    if (db_) return true;
    if (!QFileInfo::exists(path_)) return false;
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path_);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        qWarning("Error: open database file.");
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    db_ = db;
    return true;
}
