#include "platform/ui/ImageLoader.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Paths.h"

#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <atomic>

namespace platform::ui {

namespace {
QMutex g_mutex;
QCache<QString, QImage>& memoryCache() {
    static QCache<QString, QImage> cache(64 * 1024 * 1024);
    return cache;
}
std::atomic<int> g_fetches{0};

int costOf(const QImage& image) {
    return static_cast<int>(std::max<qsizetype>(1, image.sizeInBytes()));
}
}  // namespace

ImageLoader::ImageLoader(QObject* parent) : QObject(parent), http_(new HttpClient(this)) {}

ImageLoader::~ImageLoader() = default;

QString ImageLoader::diskCachePath(const QString& url) {
    const QByteArray name = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
    return Paths::dataDir() + "/Caches/images/" + QString::fromLatin1(name);
}

void ImageLoader::clearMemoryCache() {
    QMutexLocker lock(&g_mutex);
    memoryCache().clear();
}

int ImageLoader::fetchCount() {
    return g_fetches.load();
}

void ImageLoader::load(const QString& url, std::function<void(const QImage&)> done) {
    {
        QMutexLocker lock(&g_mutex);
        if (QImage* cached = memoryCache().object(url)) {
            QImage copy = *cached;
            lock.unlock();
            done(copy);
            return;
        }
    }
    const QString path = diskCachePath(url);
    QImage fromDisk(path);
    if (!fromDisk.isNull()) {
        QMutexLocker lock(&g_mutex);
        memoryCache().insert(url, new QImage(fromDisk), costOf(fromDisk));
        lock.unlock();
        done(fromDisk);
        return;
    }
    HttpRequest request;
    request.method = HttpRequest::Method::Get;
    request.url = url;
    ++g_fetches;
    http_->send(
        request,
        [url, path, done](const HttpResponse& response) {
            QImage image;
            if (response.status == 200) image.loadFromData(response.body);
            if (image.isNull()) {
                done(QImage());
                return;
            }
            QDir().mkpath(QFileInfo(path).absolutePath());
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(response.body);
                file.commit();
            }
            {
                QMutexLocker lock(&g_mutex);
                memoryCache().insert(url, new QImage(image), costOf(image));
            }
            done(image);
        },
        [done](const HttpResponse&) { done(QImage()); });
}

}  // namespace platform::ui
