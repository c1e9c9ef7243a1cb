#include "shell/tabs/EditableDatabase.h"

#include "services/state/ServiceContext.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

EditableDatabase::EditableDatabase(QString path, QString bundleFile, const services::ServiceContext& context)
    : path_(std::move(path)), bundleFile_(std::move(bundleFile)), context_(&context) {}

EditableDatabase::Copy EditableDatabase::createIfNeeded() const {
    context_->log(QStringLiteral("创建数据库===%1").arg(path_));
    if (QFileInfo::exists(path_)) return Copy::Existed;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Copied beside the target and renamed, so a copy cut short never
    // passes for the database at the next start.
    const QString partial = path_ + QStringLiteral(".partial");
    QFile::remove(partial);
    const bool copied = QFile::copy(bundleFile_, partial) && QFile::rename(partial, path_);
    if (!copied) {
        QFile::remove(partial);
        qWarning().noquote() << "cannot copy the database from" << bundleFile_ << "to" << path_;
        context_->log(QStringLiteral("创建数据库失败===%1").arg(path_));
        return Copy::Failed;
    }
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    return Copy::Copied;
}
