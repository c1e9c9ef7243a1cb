#include "services/db/BrevinDAO.h"

#include "platform/core/Paths.h"
#include "services/db/SqliteStatement.h"

#include <QDir>

namespace {
const char* kDatabaseName = "main_db.sqlite";
}

BrevinDAO& BrevinDAO::sharedInstance() {
    static BrevinDAO instance;
    return instance;
}

BrevinDAO::BrevinDAO() : BrevinDAO(QDir(platform::Paths::documentsDir()).filePath(QLatin1String(kDatabaseName))) {}

BrevinDAO::BrevinDAO(const QString& databasePath)
    : connection_(databasePath), contacts_(connection_), history_(connection_) {}

BrevinDAO::~BrevinDAO() = default;

QString BrevinDAO::getColumnText(sqlite3_stmt* statement, int column) {
    return SqliteStatement::columnText(statement, column);
}
