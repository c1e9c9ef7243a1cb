#pragma once
#include <QString>

namespace services {
class ServiceContext;
}

// The local database the contact index is kept in: a file of the data
// folder, copied from the bundle's at first use.
class EditableDatabase {
public:
    enum class Copy { Existed, Copied, Failed };

    // The database at path, a copy of the bundle's file at bundleFile; the
    // context's log hears of each step.
    EditableDatabase(QString path, QString bundleFile, const services::ServiceContext& context);

    // Copies the bundle's database when the data folder has none yet.
    Copy createIfNeeded() const;
    QString path() const { return path_; }

private:
    QString path_;
    QString bundleFile_;
    const services::ServiceContext* context_;
};
