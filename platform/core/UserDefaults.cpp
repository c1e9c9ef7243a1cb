#include "platform/core/UserDefaults.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDataStream>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

// The tapped contact's name is written without a synchronize on purpose.
const QString kUnsyncedKey = QStringLiteral("PhoneName");

// File layout: magic, format version, then the whole map as a QDataStream,
// which keeps each value's type (text, integer, Boolean, data) exactly.
constexpr quint32 kFileMagic = 0x42505544;  // "BPUD"
constexpr quint32 kFileVersion = 1;

bool looksTrue(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("true")) return true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    return ok && n != 0.0;
}

// Stores written before the file format changed were QSettings ini files
// beside it; their values are taken over once.
QVariantMap readOldIniFile(const QString& path) {
    const QString oldPath = QFileInfo(path).absolutePath() + QStringLiteral("/defaults.ini");
    QVariantMap values;
    if (QFileInfo::exists(path) || !QFileInfo::exists(oldPath)) return values;
    QSettings settings(oldPath, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults() {
    reload();
}

UserDefaults::UserDefaults(QString file) : file_(std::move(file)) {
    reload();
}

QString UserDefaults::path() const {
    return file_.isEmpty() ? Paths::preferencesFile() : file_;
}

std::optional<QVariant> UserDefaults::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const auto v = value(key);
    if (!v || v->typeId() == QMetaType::QByteArray) return std::nullopt;
    return v->toString();
}

QString UserDefaults::stringOr(const QString& key, const QString& fallback) const {
    return string(key).value_or(fallback);
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    if (v->typeId() == QMetaType::Bool) return v->toBool() ? 1 : 0;
    bool ok = false;
    const qint64 n = v->toString().trimmed().toLongLong(&ok);
    if (ok) return n;
    // A decimal text ("12.5") reads as its whole part; one beyond the integer
    // range (or "inf", "nan") reads as no integer rather than converting wildly.
    const double d = v->toString().trimmed().toDouble(&ok);
    if (!ok || !(d > -9.2e18 && d < 9.2e18)) return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    if (v->typeId() == QMetaType::Bool) return v->toBool();
    if (v->typeId() == QMetaType::QByteArray) return false;
    return looksTrue(v->toString());
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const auto v = value(key);
    if (!v || v->typeId() != QMetaType::QByteArray) return std::nullopt;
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

void UserDefaults::setString(const QString& key, const QString& v) {
    set(key, v);
}
void UserDefaults::setInteger(const QString& key, qint64 v) {
    set(key, v);
}
void UserDefaults::setBool(const QString& key, bool v) {
    set(key, v);
}
void UserDefaults::setData(const QString& key, const QByteArray& v) {
    set(key, v);
}

void UserDefaults::remove(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        values_.remove(key);
        ++generation_;
    }
    afterWrite(key);
}

void UserDefaults::afterWrite(const QString& key) {
    if (key != kUnsyncedKey) synchronize();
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
            writeFile(path(), snapshot);
            writtenGeneration_ = generation;
        }
    }
    syncs_.fetch_add(1);
}

void UserDefaults::writeFile(const QString& path, const QVariantMap& values) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kFileMagic << kFileVersion << values;
    }
    // A whole new file renamed over the old one: a reader (or the next start
    // after a crash) sees either the old store or the new, never a torn one.
    // No fsync: the store must outlive the process, not a power cut, and
    // waiting for the disk made every write cost milliseconds.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created owner-only (0600)
    if (fd < 0) {
        qWarning("user defaults: cannot create %s", temp.constData());
        return;
    }
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        qWarning("user defaults: cannot write %s", qPrintable(path));
        ::unlink(temp.constData());
    }
}

QVariantMap UserDefaults::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QVariantMap values;
    in >> magic >> version;
    if (magic != kFileMagic || version != kFileVersion) return {};
    in >> values;
    if (in.status() != QDataStream::Ok) {
        qWarning("user defaults: %s is damaged; starting empty", qPrintable(path));
        return {};
    }
    return values;
}

void UserDefaults::reload() {
    std::lock_guard fileLock(fileMutex_);
    std::lock_guard lock(mutex_);
    const QString file = path();
    values_ = readFile(file);
    if (values_.isEmpty()) values_ = readOldIniFile(file);
    // Memory and file agree now.
    ++generation_;
    writtenGeneration_ = generation_;
}

}  // namespace platform
