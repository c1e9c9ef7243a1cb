#pragma once
#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The user-defaults store: typed values under text keys, kept in one file
// (mode 0600) in the data directory. Values live in memory; synchronize()
// writes them all to the file. An absent key is distinct from an empty
// text. Every write is followed by a synchronize, except writes of the key
// "PhoneName" which the application writes without one. Safe from any thread.
class UserDefaults {
public:
    // The process's store, in Paths::preferencesFile().
    static UserDefaults& standard();
    // A store of its own in file (read now when it exists).
    explicit UserDefaults(QString file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<QString> string(const QString& key) const;
    QString stringOr(const QString& key, const QString& fallback) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    bool contains(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setInteger(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    void synchronize();

    // Number of synchronizes so far; lets tests see which writes synced.
    int syncCount() const { return syncs_.load(); }

    // Drops the in-memory store and reopens its file.
    void reload();
    // The values a store file holds, as a fresh start would read them; empty
    // when the file is missing or damaged.
    static QVariantMap readFile(const QString& path);

private:
    UserDefaults();
    QString path() const;
    void afterWrite(const QString& key);
    void set(const QString& key, const QVariant& value);
    std::optional<QVariant> value(const QString& key) const;
    static void writeFile(const QString& path, const QVariantMap& values);

    const QString file_;  // empty: Paths::preferencesFile() at each use

    // Readers take only mutex_; the file write holds fileMutex_, so a write
    // on a worker thread never stalls a read.
    mutable std::mutex mutex_;
    QVariantMap values_;
    quint64 generation_ = 0;  // bumped by every change (mutex_)
    std::mutex fileMutex_;
    quint64 writtenGeneration_ = 0;  // what the file holds (fileMutex_)
    std::atomic<int> syncs_{0};
};

}  // namespace platform
