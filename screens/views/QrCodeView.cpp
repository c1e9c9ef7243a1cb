#include "screens/views/QrCodeView.h"

#include "platform/core/UserDefaults.h"
#include "platform/core/WebAddress.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "services/state/DefaultsKeys.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {}

QrCodeView::QrCodeView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setObjectName("qrCard");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#qrCard { background: black; }");
    // The whole card, its picture too, at 0.8.
    auto* opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0.8);
    setGraphicsEffect(opacity);
    downloadQrcodeIm(platform::UserDefaults::standard().stringOr(keys::QrCodeStr, QString()));
}

QrCodeView::~QrCodeView() = default;

void QrCodeView::downloadQrcodeIm(const QString& address) {
    qInfo().noquote() << QStringLiteral("url====%1").arg(address);
    if (!platform::WebAddress::isWeb(address)) {
        qWarning().noquote() << "QR card: address refused (only http and https are fetched):" << address;
        return;
    }
    if (!loader_) loader_ = new platform::ui::ImageLoader(this);
    QPointer<QrCodeView> self(this);
    loader_->load(address, [self](const QImage& picture) {
        if (!self) return;
        qInfo().noquote() << QStringLiteral("qrCodeStr=====%1 bytes").arg(picture.isNull() ? 0 : picture.sizeInBytes());
        if (picture.isNull()) return;
        delete self->qrCodeView_.data();
        auto* view = new platform::ui::Label(self);
        view->setObjectName("qrCodePicture");
        view->setGeometry(kPictureX, kPictureY, kPictureSide, kPictureSide);
        view->setScaledContents(true);
        view->setPixmap(QPixmap::fromImage(picture));
        view->show();
        self->qrCodeView_ = view;
    });
}
