#include "screens/recharge/CardFormBase.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/LoginState.h"
#include "services/state/ServiceContext.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using platform::ui::Screen;

CardFormBase::CardFormBase(const services::ServiceContext& context, QObject* parent)
    : platform::ui::ViewControllerBase(parent),
      context_(context),
      requests_(context),
      http_(new platform::HttpClient(this)) {}

CardFormBase::~CardFormBase() = default;

QString CardFormBase::softName() const {
    return context_.soft(QString::fromLatin1(keys::soft::SoftName)).value_or(QString());
}

void CardFormBase::buildForm() {
    QWidget* page = view();
    page->setObjectName("cardForm");
    page->setStyleSheet(
        "#cardForm { background: white; }"
        "#bgView { background: white; border: 1px solid black; border-radius: 8px; }"
        "#bgView QLabel { background: transparent; border: none; font-size: 16px; }"
        "#bgView QLineEdit { font-size: 14px; background: white; border: 1px solid #b8b8b8; border-radius: 5px;"
        " padding: 0 5px; }"
        "#bgView QLabel#SiliwenTextView { font-size: 14px; }");
    bgScroll_ = new QScrollArea(page);
    bgScroll_->setFrameShape(QFrame::NoFrame);
    bgScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bgScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bgScroll_->setGeometry(0, 0, Screen::width, Screen::height);
    content_ = new QWidget;
    content_->setObjectName("cardFormContent");
    content_->setStyleSheet("#cardFormContent { background: white; }");
    content_->resize(Screen::width, Screen::height);
    bgScroll_->setWidget(content_);
    bgView_ = new QWidget(content_);
    bgView_->setObjectName("bgView");
    bgView_->setAttribute(Qt::WA_StyledBackground);
    bgView_->setGeometry(kPanelMargin, kPanelMargin, 306, kPanelHeight);
    textField1_ = addRow(label1_, QStringLiteral("充值卡卡号:"), 17, 46);
    textField2_ = addRow(label2_, QStringLiteral("充值卡密码:"), 92, 121);
    SiliwenTextView_ = new platform::ui::Label(bgView_);
    SiliwenTextView_->setObjectName("SiliwenTextView");
    SiliwenTextView_->setWordWrap(true);
    SiliwenTextView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SiliwenTextView_->setTextInteractionFlags(Qt::NoTextInteraction);
    SiliwenTextView_->setGeometry(20, kNotesTop, 266, 165);
    page->installEventFilter(this);
    fitToView();
}

void CardFormBase::fitToView() {
    // The panel keeps its rows where they are and ends above the bottom of
    // the room the containers leave; the notes give up the height it lacks.
    QWidget* page = view();
    bgScroll_->setGeometry(page->rect());
    const int room = page->height() - 2 * kPanelMargin;
    const int panel = qBound(kNotesTop + kNotesBelow + kNotesLeast, room, kPanelHeight);
    bgView_->resize(bgView_->width(), panel);
    SiliwenTextView_->resize(SiliwenTextView_->width(), panel - kNotesTop - kNotesBelow);
    if (contentSize_.isEmpty()) content_->resize(Screen::width, qMax(page->height(), panel + 2 * kPanelMargin));
}

QLineEdit* CardFormBase::addRow(QLabel*& label, const QString& text, int labelY, int fieldY) {
    label = new platform::ui::Label(text, bgView_);
    label->setGeometry(18, labelY, 93, 21);
    auto* field = new QLineEdit(bgView_);
    field->setGeometry(20, fieldY, 266, 30);
    field->installEventFilter(this);
    // The return key only puts the keyboard away.
    connect(field, &QLineEdit::returnPressed, field, &QLineEdit::clearFocus);
    return field;
}

void CardFormBase::setNotes(const QString& text) {
    SiliwenTextView_->setText(text);
}

bool CardFormBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == view()) fitToView();
    if (event->type() == QEvent::FocusIn) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) textFieldDidBeginEditing(field);
    }
    return platform::ui::ViewControllerBase::eventFilter(watched, event);
}

void CardFormBase::textFieldDidBeginEditing(QLineEdit* field) {
    contentSize_ = growsFor(field) ? QSize(Screen::width, 600) : QSize(Screen::width, 480);
    content_->resize(contentSize_);
    bgScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bgScroll_->verticalScrollBar()->setStyleSheet("width: 0px;");  // scrolls without an indicator
}

void CardFormBase::showRechargeButton() {
    setRightBarButton({QStringLiteral("充值"), {}, [this] { ChongZhi(); }});
}

void CardFormBase::setRechargeButtonEnabled(bool enabled) {
    platform::ui::BarButtonItem item = navigationItem().right;
    if (item.isEmpty() || item.enabled == enabled) return;
    item.enabled = enabled;
    setRightBarButton(item);
}

void CardFormBase::endEditing() {
    for (QLineEdit* field : bgView_->findChildren<QLineEdit*>()) {
        if (field->hasFocus()) field->clearFocus();
    }
}

bool CardFormBase::checkBoundAccount() {
    if (services::LoginState::hasBoundAccount(context_.settings())) return true;
    platform::ui::AlertView::remind(QStringLiteral("请先绑定账户在操作."));
    return false;
}

void CardFormBase::showBusy() {
    HUD_ = platform::ui::ProgressOverlay::showOn(view(), QStringLiteral("正在充值,请稍候..."));
}

void CardFormBase::hideBusy() {
    if (HUD_) HUD_->hideOverlay(true);
}
