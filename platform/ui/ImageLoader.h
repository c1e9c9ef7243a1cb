#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace platform {
class HttpClient;
}

namespace platform::ui {

// Loads pictures by address with a memory cache (shared by all loaders) and
// a disk cache under the data directory. Only an HTTP 200 answer whose
// bytes decode as a picture is kept, so an error page is never cached.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    explicit ImageLoader(QObject* parent = nullptr);
    ~ImageLoader() override;

    // Calls back on the main thread with the picture, or a null image on
    // failure. A cached picture is delivered at once.
    void load(const QString& url, std::function<void(const QImage&)> done);

    // The cache file a picture address maps to.
    static QString diskCachePath(const QString& url);
    static void clearMemoryCache();
    // Number of network fetches started by all loaders (lets tests see cache hits).
    static int fetchCount();

private:
    HttpClient* http_;
};

}  // namespace platform::ui
