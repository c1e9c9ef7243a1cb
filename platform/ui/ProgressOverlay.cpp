#include "platform/ui/ProgressOverlay.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"

#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QMetaObject>
#include <QVBoxLayout>

namespace platform::ui {

void ProgressOverlay::Progress::setProgress(double fraction) {
    QMetaObject::invokeMethod(
        overlay_, [o = overlay_, fraction] { o->setProgress(fraction); }, Qt::QueuedConnection);
}

void ProgressOverlay::Progress::setLabelText(const QString& text) {
    QMetaObject::invokeMethod(
        overlay_, [o = overlay_, text] { o->setLabelText(text); }, Qt::QueuedConnection);
}

ProgressOverlay::ProgressOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName("progressOverlay");
    setAttribute(Qt::WA_StyledBackground);
    setProperty("dimmed", true);
    setStyleSheet(
        "#progressOverlay[dimmed=\"true\"] { background: rgba(0,0,0,60); }"
        " #progressBox { background: rgba(30,30,30,220); border-radius: 10px; }"
        " QLabel { color: white; }");
    auto* outer = new QVBoxLayout(this);
    auto* box = new QWidget(this);
    box->setObjectName("progressBox");
    box->setAttribute(Qt::WA_StyledBackground);
    box->setMinimumSize(120, 90);
    box->setMaximumWidth(260);
    outer->addWidget(box, 0, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(box);
    // A turning wheel while the work has no figure to show.
    spinner_ = new ActivityIndicator(box);
    spinner_->setColor(Qt::white);
    figure_ = new Label(box);
    figure_->setAlignment(Qt::AlignCenter);
    figure_->hide();
    label_ = new Label(box);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    QFont font = label_->font();
    font.setPixelSize(15);
    label_->setFont(font);
    label_->hide();
    details_ = new Label(box);
    details_->setAlignment(Qt::AlignCenter);
    details_->setWordWrap(true);
    details_->hide();
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
    layout->addWidget(figure_);
    layout->addWidget(label_);
    layout->addWidget(details_);
    hide();
}

ProgressOverlay::~ProgressOverlay() {
    joinWorker();
}

ProgressOverlay* ProgressOverlay::showOn(QWidget* view, const QString& text) {
    auto* overlay = new ProgressOverlay(view);
    overlay->setLabelText(text);
    overlay->setRemoveFromSuperViewOnHide(true);
    overlay->showOverlay(true);
    return overlay;
}

void ProgressOverlay::setLabelText(const QString& text) {
    label_->setText(text);
    // A wheel alone stands in the middle of the box, not above an empty line.
    label_->setVisible(!text.isEmpty());
}
QString ProgressOverlay::labelText() const {
    return label_->text();
}

void ProgressOverlay::setDetailsLabelText(const QString& text) {
    details_->setText(text);
    details_->setVisible(!text.isEmpty());
}

QString ProgressOverlay::detailsLabelText() const {
    return details_->text();
}

void ProgressOverlay::setLabelFont(const QFont& font) {
    label_->setFont(font);
}

void ProgressOverlay::setDetailsLabelFont(const QFont& font) {
    details_->setFont(font);
}

void ProgressOverlay::setMode(Mode mode) {
    mode_ = mode;
    figure_->setVisible(mode == Mode::CustomView || (mode == Mode::Indeterminate && progress_ >= 0));
    if (mode != Mode::Indeterminate)
        spinner_->stopAnimating();
    else if (showing_)
        spinner_->startAnimating();
}

void ProgressOverlay::setLetsTapsThrough(bool through) {
    setAttribute(Qt::WA_TransparentForMouseEvents, through);
    setProperty("dimmed", !through);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ProgressOverlay::setCustomPicture(const QString& imagePath) {
    figure_->setPixmap(QPixmap(imagePath));
}

void ProgressOverlay::hideOverlay(bool animated, int afterMilliseconds) {
    DelayScheduler::current().after(afterMilliseconds, this, [this, animated] { hideOverlay(animated); });
}

void ProgressOverlay::setProgress(double fraction) {
    progress_ = fraction;
    figure_->setText(QStringLiteral("%1%").arg(qRound(fraction * 100)));
    if (mode_ == Mode::Indeterminate) figure_->show();
}

void ProgressOverlay::showOverlay(bool /*animated*/) {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    showing_ = true;
    if (mode_ == Mode::Indeterminate) spinner_->startAnimating();
    show();
    raise();
}

void ProgressOverlay::hideOverlay(bool /*animated*/) {
    if (!showing_) return;
    showing_ = false;
    spinner_->stopAnimating();
    hide();
    if (hiddenHandler_) hiddenHandler_();
    if (removeOnHide_) deleteLater();
}

void ProgressOverlay::showWhileExecuting(std::function<void(Progress&)> work, bool animated) {
    if (working_.load()) return;
    joinWorker();
    showOverlay(animated);
    working_ = true;
    worker_ = std::thread([this, work = std::move(work), animated] {
        Progress progress(this);
        if (work) work(progress);
        working_ = false;
        QMetaObject::invokeMethod(
            this, [this, animated] { hideOverlay(animated); }, Qt::QueuedConnection);
    });
}

void ProgressOverlay::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace platform::ui
