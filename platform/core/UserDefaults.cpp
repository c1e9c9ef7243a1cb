#include "platform/core/UserDefaults.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform {
namespace {

// The tapped contact's name is written without a synchronize on purpose.
const QString kUnsyncedKey = QStringLiteral("PhoneName");

bool looksTrue(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("true"))
        return true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    return ok && n != 0.0;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults() {
    reload();
}

std::optional<QVariant> UserDefaults::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const auto v = value(key);
    if (!v || v->typeId() == QMetaType::QByteArray)
        return std::nullopt;
    return v->toString();
}

QString UserDefaults::stringOr(const QString& key, const QString& fallback) const {
    return string(key).value_or(fallback);
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool() ? 1 : 0;
    bool ok = false;
    const qint64 n = v->toString().trimmed().toLongLong(&ok);
    if (ok)
        return n;
    const double d = v->toString().trimmed().toDouble(&ok);
    return ok ? std::optional<qint64>(static_cast<qint64>(d)) : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    if (v->typeId() == QMetaType::QByteArray)
        return false;
    return looksTrue(v->toString());
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const auto v = value(key);
    if (!v || v->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v->toByteArray();
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

void UserDefaults::set(const QString& key, const QVariant& v) {
    {
        std::lock_guard lock(mutex_);
        values_.insert(key, v);
        ++generation_;
    }
    afterWrite(key);
}

void UserDefaults::setString(const QString& key, const QString& v) { set(key, v); }
void UserDefaults::setInteger(const QString& key, qint64 v) { set(key, v); }
void UserDefaults::setBool(const QString& key, bool v) { set(key, v); }
void UserDefaults::setData(const QString& key, const QByteArray& v) { set(key, v); }

void UserDefaults::remove(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        values_.remove(key);
        ++generation_;
    }
    afterWrite(key);
}

void UserDefaults::afterWrite(const QString& key) {
    if (key != kUnsyncedKey)
        synchronize();
}

void UserDefaults::synchronize() {
    quint64 wanted = 0;
    {
        std::lock_guard lock(mutex_);
        wanted = generation_;
    }
    {
        // Writers queue here; one that finds its change already written by a
        // later snapshot skips the file.
        std::lock_guard fileLock(fileMutex_);
        if (writtenGeneration_ < wanted) {
            QVariantMap snapshot;
            quint64 generation = 0;
            {
                std::lock_guard lock(mutex_);
                snapshot = values_;
                generation = generation_;
            }
            writeFile(snapshot);
            writtenGeneration_ = generation;
        }
    }
    syncs_.fetch_add(1);
}

void UserDefaults::writeFile(const QVariantMap& values) {
    const QString path = Paths::preferencesFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Create the file owner-only before QSettings writes anything into it.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.clear();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void UserDefaults::reload() {
    std::lock_guard fileLock(fileMutex_);
    std::lock_guard lock(mutex_);
    values_.clear();
    const QString path = Paths::preferencesFile();
    if (QFileInfo::exists(path)) {
        QSettings settings(path, QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            values_.insert(key, settings.value(key));
    }
    // Memory and file agree now.
    ++generation_;
    writtenGeneration_ = generation_;
}

}  // namespace platform
