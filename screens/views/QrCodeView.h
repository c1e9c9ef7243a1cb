#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace platform::ui {
class ImageLoader;
}

// The service's QR card: a dimmed overlay that fetches the picture named by
// "qrCodeStr" and shows it as a 120-point square at (100, 120). The fetch
// runs in the background and only from http or https addresses; a fetch
// that gives nothing leaves the card empty.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureX = 100;
    static constexpr int kPictureY = 120;
    static constexpr int kPictureSide = 120;

    // The plain card: no colour, no fetch.
    explicit QrCodeView(QWidget* parent = nullptr);
    // The dimmed card over the frame; starts the fetch and returns at once.
    QrCodeView(const QRect& frame, QWidget* parent);
    ~QrCodeView() override;

    // The picture once it has arrived, else nothing.
    QLabel* qrCodeView() const { return qrCodeView_; }

    void downloadQrcodeIm(const QString& address);

private:
    QPointer<QLabel> qrCodeView_;
    platform::ui::ImageLoader* loader_ = nullptr;
};
