/*
 * A contact's detail screen built in code: its own top bar with back and edit buttons, a card with
 * a portrait and a name, and the person's numbers painted by NumberRowDelegate. viewDidLoad builds
 * the widgets once. viewWillAppear refreshes the name from the stored "PhoneName" and the numbers
 * from the address book. A tapped number goes through selectRow and callAction to the shared
 * call-type choice. The card and calls use the stored name, while the title uses the person's
 * composite name.
 */
#include "shell/contacts/AddressBookDetailViewController.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "services/state/DefaultsKeys.h"
#include "shell/call/Common.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A number row: the call picture, the number as stored.
class NumberRowDelegate : public QStyledItemDelegate {
public:
    explicit NumberRowDelegate(QObject* parent)
        : QStyledItemDelegate(parent),
          icon_(platform::Paths::pathForResource(QStringLiteral("icon_systemcall_normal"), QStringLiteral("png"))) {}

    // Every row is 54 high. Until the view has given the option a width, 320 is used, so the hint
    // is never zero wide.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width() > 0 ? option.rect.width() : 320, 54};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Saving and restoring keeps the pen and font changes made here out of the next row's
        // painting.
        painter->save();
        const QRect rect = option.rect;
        painter->fillRect(rect, option.state & QStyle::State_Selected ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white));
        // A 30-pixel picture placed 12 from the top leaves 12 below it in the 54-pixel row, so it
        // sits centred; the text starts at 58, just right of it.
        const QRect picture(rect.left() + 14, rect.top() + 12, 30, 30);
        if (!icon_.isNull())
            painter->drawPixmap(picture, icon_.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        QFont font = option.font;
        font.setPixelSize(18);
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(rect.adjusted(58, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->setPen(QColor(0xdd, 0xdd, 0xe0));
        // The separator starts under the text, not at the row's left edge.
        painter->drawLine(rect.left() + 58, rect.bottom(), rect.right(), rect.bottom());
        painter->restore();
    }

private:
    QPixmap icon_;
};

QPushButton* barButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

AddressBookDetailViewController::AddressBookDetailViewController(const platform::Person& person, const Common& calling,
                                                                 QObject* parent)
    : ViewControllerBase(parent), calling_(calling), aPerson_(person) {}

void AddressBookDetailViewController::viewDidLoad() {
    setTitle(aPerson_.compositeName());
    // The screen draws its own bar, so the navigation bar is hidden here and again in
    // viewWillAppear, because another screen may have shown it meanwhile.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    QWidget* root = view();
    root->setObjectName("contactDetailView");
    root->setAttribute(Qt::WA_StyledBackground);
    // The rules are scoped by object name, so the setObjectName calls below must keep these names
    // for the styles to apply.
    root->setStyleSheet(
        "#contactDetailView { background: rgb(237,237,237); }"
        " #detailBar { background: #f7f7f7; border-bottom: 1px solid #c8c7cc; }"
        " #detailBar QPushButton { color: rgb(0,122,255); font-size: 16px; border: none; padding: 0 10px; }"
        " #detailBar QLabel { color: black; font-size: 17px; font-weight: bold; }"
        " #nameCard { background: white; border-bottom: 1px solid #c8c7cc; }"
        " #PeoName { color: black; font-size: 22px; font-weight: bold; }"
        " QListView { background: white; border: none; }");
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(root);
    bar->setObjectName("detailBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(44);
    auto* back = barButton(QStringLiteral("‹ 通讯录"), bar);
    back->setObjectName("backButton");
    connect(back, &QPushButton::clicked, this, [this] { backTohome(); });
    auto* edit = barButton(QStringLiteral("编辑"), bar);
    edit->setObjectName("editButton");
    connect(edit, &QPushButton::clicked, this, [this] { bianji(); });
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(back);
    // Equal stretches on both sides keep the heading between the back and edit buttons.
    barLayout->addStretch(1);
    auto* heading = new platform::ui::Label(QStringLiteral("联系人详情"), bar);
    barLayout->addWidget(heading);
    barLayout->addStretch(1);
    barLayout->addWidget(edit);
    layout->addWidget(bar);

    auto* card = new QWidget(root);
    card->setObjectName("nameCard");
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedHeight(80);
    auto* portrait = new platform::ui::Label(card);
    portrait->setGeometry(14, 10, 60, 60);
    portrait->setPixmap(QPixmap(platform::Paths::pathForResource(QStringLiteral("contacts"), QStringLiteral("png")))
                            .scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The label keeps this fixed 220-pixel width, and viewWillAppear elides the name to it.
    PeoName_ = new platform::ui::Label(card);
    PeoName_->setObjectName("PeoName");
    PeoName_->setGeometry(86, 10, 220, 60);
    layout->addWidget(card);
    layout->addSpacing(14);

    numbersModel_ = new QStringListModel(this);
    numbers_ = new QListView(root);
    numbers_->setObjectName("numbersTable");
    numbers_->setFrameShape(QFrame::NoFrame);
    numbers_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    numbers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the delegate's 54-pixel height, so uniform sizes let the view skip measuring
    // each row.
    numbers_->setUniformItemSizes(true);
    numbers_->setItemDelegate(new NumberRowDelegate(numbers_));
    numbers_->setModel(numbersModel_);
    connect(numbers_, &QListView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    layout->addWidget(numbers_, 1);
}

void AddressBookDetailViewController::viewWillAppear(bool) {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    name_ = platform::UserDefaults::standard().string(keys::PhoneName).value_or(QString());
    // A name too long for the card ends in an ellipsis, as in the list rows.
    PeoName_->ensurePolished();
    // The width is measured with the label's own font, which is only right once ensurePolished has
    // applied the style sheet's 22-pixel font.
    PeoName_->setText(PeoName_->fontMetrics().elidedText(name_, Qt::ElideRight, PeoName_->width()));
    // Read again each time, so a number added in the address book meanwhile
    // shows on coming back; a person removed since keeps the numbers it had.
    if (const auto current = platform::AddressBook().personWithRecordId(aPerson_.recordId))
        aPerson_.phones = current->phones;
    // The screen keeps its own copy of the numbers, so a tapped row index matches the strings the
    // model shows.
    phoneList_ = aPerson_.phones;
    numbersModel_->setStringList(phoneList_);
}

void AddressBookDetailViewController::selectRow(int row) {
    // A row outside the list, such as -1 from an invalid index, does nothing.
    if (row < 0 || row >= phoneList_.size()) return;
    // Clearing the selection keeps the tapped row from staying grey once the call choice opens.
    numbers_->clearSelection();
    callNum_ = phoneList_.at(row);
    callAction();
}

void AddressBookDetailViewController::callAction() {
    // The history keeps the whole name, not the shortened one on the card.
    calling_.showCallTypeView(callNum_, name_, name_);
}

void AddressBookDetailViewController::backTohome() {
    // Pops every screen above the root, not only this one.
    if (auto* nav = navigationController()) nav->popToRootViewController(true);
}

void AddressBookDetailViewController::bianji() {
    chooseBarShow();
}

void AddressBookDetailViewController::chooseBarShow() {
    auto* sheet = new platform::ui::ActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("编辑联系人"), {});
    sheet->show();
}
