/*
 * Shows the launch screen: a full-page picture with a red version label, and after a fixed delay
 * it hands over to the delegate's enterSoft. It also probes a download address through NewNetWork
 * and, from the answer, stores either the bundle's update address or its relay download address.
 * Settings here go through the standard UserDefaults, not a service context.
 */
#include "shell/app/MainViewController.h"

#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

#include <QDebug>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>

MainViewController::MainViewController(QObject* parent) : platform::ui::ViewControllerBase(parent) {}

MainViewController::~MainViewController() {
    // The probe is detached so that an answer arriving later does not reach a destroyed screen.
    if (probe_) probe_->setDelegate(nullptr);
}

void MainViewController::viewDidLoad() {
    QWidget* page = view();
    const int width = page->width();
    const int height = page->height();

    picture_ = new platform::ui::Label(page);
    picture_->setObjectName("launchPicture");
    // The page size is read once, at load, and the picture is stretched over it.
    picture_->setGeometry(0, 0, width, height);
    picture_->setScaledContents(true);
    QImage image;
    // Any stored launch bytes take precedence over the bundled Main.png.
    if (const auto stored = platform::UserDefaults::standard().data(keys::LaunchData)) {
        // Stored bytes that are not a picture show no picture.
        image.loadFromData(*stored);
    } else {
        image.load(platform::Paths::pathForResource("Main", "png"));
    }
    if (!image.isNull()) picture_->setPixmap(QPixmap::fromImage(image));

    version_ = new platform::ui::Label(page);
    version_->setObjectName("versionLabel");
    version_->setGeometry(width / 2 - 40, height / 2 + 100, 80, 50);
    version_->setText(services::GlobalVar::getVersion());
    // The label is disabled, and red is set for all three palette groups, so it still draws red.
    version_->setEnabled(false);
    version_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = version_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, Qt::red);
    }
    version_->setPalette(palette);
    // The font shrinks until the text fits the label's width.
    QFont font = version_->font();
    font.setPixelSize(17);
    // The font starts at 17px and shrinks one pixel at a time until the text fits the 80px width.
    // It stops at 6px even if the text still overflows.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(version_->text()) > version_->width()) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    version_->setFont(font);

    // The hand-over is scheduled only once, from viewDidLoad.
    platform::ui::DelayScheduler::current().after(kHandOverDelayMs, this, [this] { goToSoft(); });
}

void MainViewController::goToSoft() {
    // Without a delegate the launch screen simply stays.
    if (delegate_) delegate_->enterSoft();
}

void MainViewController::checkDownloadAddress(const QString& address) {
    // A probe still out answers nobody: its late answer must not be taken
    // for the new probe's, nor release the new probe.
    if (probe_) {
        probe_->setDelegate(nullptr);
        probe_->deleteLater();
    }
    probe_ = new services::NewNetWork(this);
    probe_->setDelegate(this);
    // The second argument is passed empty.
    probe_->getNetUrl(address, QString());
}

void MainViewController::getTheAnalysizeResults(const QString& reply) {
    qInfo().noquote() << "check downloadAddress is valid:" + reply;
    // Only the exact answer "ok" stores the update address. Any other answer leaves
    // DownloadAddress as it was.
    if (reply == QLatin1String("ok")) {
        platform::UserDefaults::standard().setString(keys::DownloadAddress,
                                                     platform::Bundle::soft(keys::soft::UpdateUrl).value_or(QString()));
        platform::UserDefaults::standard().synchronize();
    }
    if (probe_) probe_->deleteLater();
}

void MainViewController::getFailResults(const QString& failure) {
    qInfo().noquote() << "error download address:" + failure;
    // Any failure switches DownloadAddress to the bundle's relay download address.
    platform::UserDefaults::standard().setString(
        keys::DownloadAddress, platform::Bundle::soft(keys::soft::ZhongzhuanDownloadUrl).value_or(QString()));
    platform::UserDefaults::standard().synchronize();
    if (probe_) probe_->deleteLater();
}
