#include "shell/call/CallViewController.h"

#include "platform/core/Paths.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "shell/call/CallAdStrip.h"
#include "shell/call/CallBackRequest.h"
#include "shell/call/CallBackRingTone.h"
#include "shell/call/CallDurationClock.h"
#include "shell/call/Common.h"
#include "shell/call/DialledNumber.h"
#include "shell/call/MainTabScreen.h"
#include "shell/engineport/CallEngine.h"
#include "shell/engineport/CallStateNotification.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

using platform::ui::Screen;

namespace {

const QString kDialling = QStringLiteral("正在拨号，请稍候...");
const QString kCalling = QStringLiteral("开始呼叫对方，请稍后...");
const QString kEarly = QStringLiteral("正在等待对方接听，请稍后...");
const QString kConfirmed = QStringLiteral("00:00");
const QString kHangingUp = QStringLiteral("正在挂断");

QList<QPointer<CallViewController>>& screens() {
    static QList<QPointer<CallViewController>> list;
    return list;
}

void present(CallViewController* screen) {
    if (auto* main = MainTabScreen::current()) {
        main->presentViewController(screen, true);
    } else {
        qWarning("no main screen to present the call on");
        delete screen;
    }
}

}  // namespace

void CallViewController::callWithNumber(const QString& number, const QString& name, int dialType) {
    const DialledNumber dialled = DialledNumber::compose(number);
    present(new CallViewController(dialled.number, dialled.callNum, name, dialType));
}

void CallViewController::callWithNumber(const QString& number, const QString& name) {
    callWithNumber(number, name, Common::Direct);
}

CallViewController::CallViewController(const QString& number, const QString& callNum, const QString& name, int dialType,
                                       QObject* parent)
    : ViewControllerBase(parent), number_(number), callNum_(callNum), name_(name), dialType_(dialType) {
    screens().append(this);
    callBackRequest_ =
        new CallBackRequest({[this](const std::optional<QString>& shown) {
                                 if (!closing_ && shown) labStatus_->setText(*shown);
                             },
                             [this](const QString& reason) { oncallRefused(reason); }, [this] { oncallFail(); }},
                            this);
    ring_ = new CallBackRingTone(this);
    clock_ = new CallDurationClock([this](const QString& text) { labStatus_->setText(text); }, this);
}

CallViewController::~CallViewController() {
    stopObserving();
    screens().removeAll(this);
    screens().removeAll(nullptr);
}

QList<CallViewController*> CallViewController::openScreens() {
    QList<CallViewController*> list;
    for (const auto& s : screens())
        if (s && !s->closing_) list.append(s.data());
    return list;
}

QString CallViewController::statusText() const {
    return labStatus_ ? labStatus_->text() : QString();
}

bool CallViewController::isClockRunning() const {
    return clock_->isRunning();
}

void CallViewController::viewDidLoad() {
    // The engine posts on its SIP worker (or on the main thread for changes a
    // call into it causes at once). Every state is queued to the main thread
    // from the posting thread, so the screen sees them in the order posted;
    // the screen itself is only looked at on the main thread.
    auto self = std::make_shared<QPointer<CallViewController>>(this);
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kCallStateNotification), [self](const std::optional<QString>& object) {
            bool ok = false;
            const int state = object.value_or(QString()).toInt(&ok);
            if (!ok) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, state] {
                    if (auto* screen = self->data()) screen->applyCallState(state);
                },
                Qt::QueuedConnection);
        });

    QWidget* root = view();
    bg_ = new platform::ui::Label(root);
    bg_->setGeometry(0, 0, Screen::width, Screen::height);
    static_cast<QLabel*>(bg_)->setPixmap(QPixmap(platform::Paths::pathForResource("callbg", "png")));
    static_cast<QLabel*>(bg_)->setScaledContents(true);
    bg_->setStyleSheet("background: #2b3440;");

    adStrip_ = new CallAdStrip(bg_, this);
    adStrip_->request();

    labStatus_ = new platform::ui::Label(kDialling, root);
    labStatus_->setObjectName("labStatus");
    labStatus_->setGeometry(0, 20, 320, 40);
    labStatus_->setAlignment(Qt::AlignCenter);
    labStatus_->setStyleSheet("color: white; font-weight: bold; font-size: 12pt; background: transparent;");

    auto* nameLine = new platform::ui::Label(name_, root);
    nameLine->setObjectName("nameLine");
    nameLine->setGeometry(0, Screen::height - 120, 320, 30);
    nameLine->setAlignment(Qt::AlignCenter);
    nameLine->setStyleSheet("color: #ddd; font-weight: bold; font-size: 16pt; background: transparent;");

    auto* numberLine = new platform::ui::Label(DialledNumber::shown(number_), root);
    numberLine->setObjectName("numberLine");
    numberLine->setGeometry(0, Screen::height - 100, 320, 30);
    numberLine->setAlignment(Qt::AlignCenter);
    numberLine->setStyleSheet("color: #ccc; font-weight: bold; font-size: 14pt; background: transparent;");

    hangUp_ = new QPushButton(root);
    hangUp_->setObjectName("hangUp");
    hangUp_->setGeometry(20, root->height() - 73, 280, 53);
    hangUp_->setText(QStringLiteral("挂断"));
    hangUp_->setStyleSheet(
        "QPushButton { background: #d83a34; color: white; font-weight: bold;"
        " font-size: 22pt; border-radius: 8px; }");
    connect(hangUp_, &QPushButton::clicked, this, [this] { callBack(); });

    const int generation = ++callGeneration_;
    platform::ui::DelayScheduler::current().after(kCallDelayMs, this, [this, generation] {
        if (generation == callGeneration_) call();
    });

    if (dialType_ == Common::CallBack) ring_->start();

    // Becoming active again closes a call-back's screen (after the call-time
    // report has read "QBKey", hence queued). A direct call's screen stays:
    // it is the only way to hang up the call still running in the engine.
    connect(
        &platform::ui::AppLifecycle::instance(), &platform::ui::AppLifecycle::didBecomeActive, this,
        [this] {
            if (dialType_ == Common::CallBack) close(false);
        },
        Qt::QueuedConnection);
}

void CallViewController::call() {
    if (closing_) return;
    // A number that composed to nothing is never handed on.
    if (number_.isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("号码无效,请重新输入"));
        return;
    }
    if (dialType_ == Common::Direct)
        CallEngine::current().makeCall(number_.toUtf8().constData());
    else if (dialType_ == Common::CallBack)
        startCallBackRequest();
}

void CallViewController::startCallBackRequest() {
    callBackRequest_->send(number_);
}

void CallViewController::oncallSuccess(const QString& reply) {
    if (closing_) return;
    callBackRequest_->readReply(reply);
}

// A failed request would otherwise leave the ring tone going as if the call
// were being set up.
void CallViewController::oncallFail() {
    oncallRefused({});
}

// Nobody will ring: a ring tone playing on would promise a call.
void CallViewController::oncallRefused(const QString& reason) {
    if (closing_) return;
    ring_->stop();
    labStatus_->setText(reason.isEmpty() ? QStringLiteral("网络不通或者连接超时") : reason);
}

void CallViewController::applyCallState(int state) {
    if (closing_) return;
    switch (static_cast<CallState>(state)) {
    case CallState::Calling:
        labStatus_->setText(kCalling);
        break;
    case CallState::Early:
        labStatus_->setText(kEarly);
        break;
    case CallState::Confirmed:
        labStatus_->setText(kConfirmed);
        createTimer();
        break;
    case CallState::Disconnected:
        labStatus_->setText(kHangingUp);
        clearnTimer();
        close(true);
        platform::ui::Toast::show(QStringLiteral("通话已断开"));
        break;
    default:
        break;
    }
}

void CallViewController::callBack() {
    ++callGeneration_;  // a hang-up in the first half second places nothing
    if (dialType_ == Common::Direct) {
        stopObserving();
        clearnTimer();
        CallEngine::current().hangupCall(1);
    }
    close(true);
}

void CallViewController::createTimer() {
    clock_->start();
}

void CallViewController::clearnTimer() {
    clock_->stop();
}

void CallViewController::calculateCallTime() {
    clock_->tick();
}

void CallViewController::stopObserving() {
    if (observer_) {
        platform::NotificationCenter::defaultCenter().removeObserver(*observer_);
        observer_.reset();
    }
}

void CallViewController::close(bool animated) {
    if (closing_) return;
    closing_ = true;
    callBackRequest_->ignoreAnswers();
    ++callGeneration_;
    clearnTimer();
    stopPaging();
    dismissViewController(animated);
}

void CallViewController::viewWillDisappear(bool) {
    ring_->stop();
    stopObserving();
}

void CallViewController::viewDidDisappear(bool) {
    CallBackRequest::forgetCallTimeKey();
    // Replies that come later reach nothing; the ad pager stops too.
    closing_ = true;
    callBackRequest_->ignoreAnswers();
    stopPaging();
    ++callGeneration_;
    callBackRequest_->cancel();
}

void CallViewController::requestAdvSuccess(const QString& reply) {
    if (adStrip_) adStrip_->requestAdvSuccess(reply);
}

void CallViewController::scrollToNextPage() {
    if (adStrip_) adStrip_->turn();
}

int CallViewController::adPageCount() const {
    return adStrip_ ? adStrip_->pageCount() : 0;
}

int CallViewController::currentAdPage() const {
    return adStrip_ ? adStrip_->currentPage() : 0;
}

int CallViewController::adPicturesShown() const {
    return adStrip_ ? adStrip_->picturesShown() : 0;
}

void CallViewController::stopPaging() {
    if (adStrip_) adStrip_->stop();
}
