#include "shell/call/CallViewController.h"

#include "platform/core/Paths.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "services/net/HttpForAgent.h"
#include "shell/call/CallAdStrip.h"
#include "shell/call/CallSession.h"
#include "shell/call/DialledNumber.h"
#include "shell/call/StatusLine.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>

using platform::ui::Screen;

namespace {

QList<QPointer<CallViewController>>& screens() {
    static QList<QPointer<CallViewController>> list;
    return list;
}

platform::ui::Label* line(const QString& text, const char* name, int y, int height, const char* style,
                          QWidget* parent) {
    auto* label = new platform::ui::Label(text, parent);
    label->setObjectName(name);
    label->setGeometry(0, y, 320, height);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

CallViewController::CallViewController(CallSession* session, const QString& name, QObject* parent)
    : ViewControllerBase(parent), session_(session), name_(name) {
    session_->setParent(this);
    screens().append(this);
    connect(session_, &CallSession::statusChanged, this, [this](const QString& text) {
        if (labStatus_) labStatus_->setStatus(text);
    });
    connect(session_, &CallSession::noticed, this, [](const QString& text) { platform::ui::Toast::show(text); });
    connect(session_, &CallSession::finished, this, [this](bool animated, const QString& notice) {
        close(animated);
        if (!notice.isEmpty()) platform::ui::Toast::show(notice);
    });
}

CallViewController::~CallViewController() {
    screens().removeAll(this);
    screens().removeAll(nullptr);
}

QList<CallViewController*> CallViewController::openScreens() {
    QList<CallViewController*> list;
    for (const auto& s : screens())
        if (s && !s->closing_) list.append(s.data());
    return list;
}

QString CallViewController::number() const {
    return session_->number();
}

CallType CallViewController::dialType() const {
    return session_->type();
}

QString CallViewController::statusText() const {
    return session_->status();
}

bool CallViewController::isClockRunning() const {
    return session_->isClockRunning();
}

QLabel* CallViewController::statusLabel() const {
    return labStatus_;
}

void CallViewController::viewDidLoad() {
    QWidget* root = view();
    auto* bg = new platform::ui::Label(root);
    bg->setGeometry(0, 0, Screen::width, Screen::height);
    bg->setPixmap(QPixmap(platform::Paths::pathForResource("callbg", "png")));
    bg->setScaledContents(true);
    bg->setStyleSheet("background: #2b3440;");

    // The strip outlives neither its ad client nor its picture loader.
    auto* ads = new services::HttpForAgent;
    auto* images = new platform::ui::ImageLoader;
    adStrip_ = new CallAdStrip(bg, *ads, *images, session_->scheduler(), this);
    ads->setParent(adStrip_);
    images->setParent(adStrip_);
    adStrip_->request();

    labStatus_ = new StatusLine(root);
    labStatus_->setObjectName("labStatus");
    labStatus_->setGeometry(0, 20, 320, 40);
    labStatus_->setAlignment(Qt::AlignCenter);
    labStatus_->setStyleSheet("color: white; font-weight: bold; font-size: 12pt; background: transparent;");
    labStatus_->setStatus(session_->status());

    line(name_, "nameLine", Screen::height - 120, 30,
         "color: #ddd; font-weight: bold; font-size: 16pt; background: transparent;", root);
    line(DialledNumber::shown(session_->number(), session_->settings()), "numberLine", Screen::height - 100, 30,
         "color: #ccc; font-weight: bold; font-size: 14pt; background: transparent;", root);

    hangUp_ = new QPushButton(root);
    hangUp_->setObjectName("hangUp");
    hangUp_->setGeometry(20, root->height() - 73, 280, 53);
    hangUp_->setText(QStringLiteral("挂断"));
    hangUp_->setStyleSheet(
        "QPushButton { background: #d83a34; color: white; font-weight: bold;"
        " font-size: 22pt; border-radius: 8px; }");
    connect(hangUp_, &QPushButton::clicked, this, [this] { callBack(); });

    session_->start();
}

void CallViewController::callBack() {
    session_->hangUp();
}

void CallViewController::close(bool animated) {
    if (closing_) return;
    closing_ = true;
    if (adStrip_) adStrip_->stop();
    dismissViewController(animated);
}

// However the screen went (closed by the session, or by whoever presented
// it), the call ends with it and the ads stop turning.
void CallViewController::viewDidDisappear(bool) {
    closing_ = true;
    session_->end();
    if (adStrip_) adStrip_->stop();
}
