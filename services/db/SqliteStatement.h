#pragma once
#include <QString>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalized when it goes out of scope; values are
// always bound, never spliced into the text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return stmt_; }
    void bind(int index, const QString& text);
    void bind(int index, std::int64_t value);
    int step();
    void reset();
    // The column's text, empty (not null) for NULL.
    QString text(int column) const;
    std::int64_t integer(int column) const;

    static QString columnText(sqlite3_stmt* statement, int column);

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};
