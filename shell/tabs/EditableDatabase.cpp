#include "shell/tabs/EditableDatabase.h"

#include "platform/core/Paths.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
std::function<BrevinDAO&()>& databaseSource() {
    static std::function<BrevinDAO&()> source;
    return source;
}
}  // namespace

EditableDatabase::Copy EditableDatabase::createIfNeeded() {
    const QString path = services::GlobalVar::getFilePath(QString::fromLatin1(keys::files::MainDb));
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("创建数据库===%1").arg(path));
    if (QFileInfo::exists(path)) return Copy::Existed;
    const QString source = QDir(platform::Paths::bundleDir()).filePath(QString::fromLatin1(keys::files::MainDb));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Copied beside the target and renamed, so a copy cut short never
    // passes for the database at the next start.
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    const bool copied = QFile::copy(source, partial) && QFile::rename(partial, path);
    if (!copied) {
        QFile::remove(partial);
        qWarning().noquote() << "cannot copy the database from" << source << "to" << path;
        services::GlobalVar::writeToTheSystemLog(QStringLiteral("创建数据库失败===%1").arg(path));
        return Copy::Failed;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return Copy::Copied;
}

BrevinDAO& EditableDatabase::database() {
    if (databaseSource()) return databaseSource()();
    return BrevinDAO::sharedInstance();
}

void EditableDatabase::setDatabaseForTesting(std::function<BrevinDAO&()> database) {
    databaseSource() = std::move(database);
}
