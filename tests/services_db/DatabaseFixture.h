/*
 * Gives each test its own temporary data directory holding a writable copy of the bundled
 * database, grants address-book access, and then creates a fresh BrevinDAO. The copy is made
 * before the DAO is constructed. The helpers query and exec open the same file through raw SQLite,
 * apart from the DAO, so tests can read or change the index table directly. Each call opens and
 * closes its own connection.
 */
#pragma once
#include "platform/addressbook/AddressBook.h"
#include "platform/core/Paths.h"
#include "services/db/BrevinDAO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

// A fresh data directory with the bundle's database copied into Documents,
// as the main tab screen does on first start.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::Paths::setDataDir(dir.path());
        platform::AddressBook::setAccessGranted(true);
        QDir().mkpath(platform::Paths::documentsDir());
        dbPath = QDir(platform::Paths::documentsDir()).filePath(QStringLiteral("main_db.sqlite"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), dbPath));
        // QFile::copy carries over the source file's permissions. Setting owner read and write
        // lets the DAO and exec write to the copy.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        dao = std::make_unique<BrevinDAO>();
    }
    // A test may revoke access, so it is restored for the tests that follow.
    void TearDown() override { platform::AddressBook::setAccessGranted(true); }

    // Rows of the index as "code|syllable|record_id|div|source", in row order.
    std::vector<std::string> indexRows(const char* where = "1") {
        // The where text is pasted into the SQL unchanged, and the default "1" matches every row.
        // ORDER BY id gives the rows in insertion order.
        return query(std::string("SELECT code||'|'||syllable||'|'||record_id||'|'||div||'|'||source "
                                 "FROM addressbook_index WHERE ") +
                     where + " ORDER BY id");
    }
    // Returns the first column of each result row as text, with NULL read as "". When the
    // statement cannot be prepared, the result is an empty vector.
    std::vector<std::string> query(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(dbPath).constData(), &db);
        sqlite3_stmt* s = nullptr;
        std::vector<std::string> out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                auto* t = sqlite3_column_text(s, 0);
                out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    void exec(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(dbPath).constData(), &db);
        // On failure, the statement that failed is printed with the assertion.
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }

    // Members are destroyed in reverse order, so the DAO goes before the temporary directory is
    // removed.
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<BrevinDAO> dao;
};
