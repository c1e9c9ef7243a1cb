#include "localservice/http/HttpServer.h"
#include "platform/ui/ImageLoader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "tests/support/WaitFor.h"

using namespace platform::ui;

namespace {

std::string pngBytes(QColor color) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

QImage loadNow(ImageLoader& loader, const QString& url) {
    QImage result;
    bool done = false;
    loader.load(url, [&](const QImage& image) {
        result = image;
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return result;
}

}  // namespace

TEST(ImageLoaderTest, KeepsGoodPicturesInBothCachesAndNeverAnErrorPage) {
    localservice::HttpServer server("pictures");
    const std::string png = pngBytes(Qt::red);
    server.route("/good.png", [&](const localservice::RecordedRequest&) {
        localservice::Reply r = localservice::Reply::text(png);
        r.contentType = "image/png";
        return r;
    });
    server.route("/missing.png", [](const localservice::RecordedRequest&) {
        return localservice::Reply::text("<html>Not Found</html>", 404);
    });
    server.route("/html.png", [](const localservice::RecordedRequest&) {
        return localservice::Reply::text("<html>login first</html>", 200);
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    const QString base = QString::fromStdString(server.baseUrl());
    ImageLoader loader;

    const QImage first = loadNow(loader, base + "/good.png");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(8, 6));
    EXPECT_TRUE(QFile::exists(ImageLoader::diskCachePath(base + "/good.png")));

    // From memory, then from disk: the server hears nothing more.
    EXPECT_FALSE(loadNow(loader, base + "/good.png").isNull());
    ImageLoader::clearMemoryCache();
    EXPECT_FALSE(loadNow(loader, base + "/good.png").isNull());
    EXPECT_EQ(server.requestsTo("/good.png").size(), 1u);

    for (const char* path : {"/missing.png", "/html.png"}) {
        const QString url = base + path;
        EXPECT_TRUE(loadNow(loader, url).isNull()) << path;
        EXPECT_FALSE(QFile::exists(ImageLoader::diskCachePath(url))) << path;
        EXPECT_TRUE(loadNow(loader, url).isNull()) << path;
        EXPECT_EQ(server.requestsTo(path).size(), 2u) << path;  // asked again, nothing kept
    }
    server.stop();
}
