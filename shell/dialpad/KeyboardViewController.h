#pragma once
#include "platform/ui/ViewControllerBase.h"
#include "services/db/Contact.h"
#include "shell/dialpad/ContactLookup.h"
#include "shell/dialpad/KeyboardDelegate.h"

#include <QList>
#include <QPointer>

class CallRecordViewController;
class Common;
class DialPadBanner;
class DialPadHeader;
namespace services {
class ServiceContext;
}
class ScrollingNotice;
class KeyboardView;
class QLabel;
class ContactResultsModel;
class QListView;
class QPushButton;

// The dial pad tab: the twelve keys, the contacts matching the typed digits
// (one row per number), the call history under the pad while nothing is
// typed, and the call bar over the tab bar while something is. The contacts
// are looked up off the main thread: a keystroke keeps the rows in sight
// until those of the new text arrive.
class KeyboardViewController : public platform::ui::ViewControllerBase, public KeyboardDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 39;

    // The header's requests go out on the context; calls are placed through
    // the entry the builder gives, and typed text looked up with its search.
    KeyboardViewController(const services::ServiceContext& context, const Common& calling, ContactLookup::Search search,
                           QObject* parent = nullptr);
    ~KeyboardViewController() override;

    // KeyboardDelegate
    void keyboardValueChanged(const QString& text) override;
    void callWithNumber(const QString& number) override;
    void addNewPerson(const QString& number) override;
    void hideImage() override;
    void hideTabbarAndAddCallButton() override;
    void showImage() override;
    void showTabbarAndhideCallButton() override;

    void calling();
    void showCallTypeView();
    void showKeyboard();
    void reloadCallRecords();
    void hideBanner(bool hide);
    void selectRow(int row);

    KeyboardView* keyboardView();
    QListView* dataTableView();
    CallRecordViewController* callRecords() const { return crvc_; }
    DialPadHeader* header() const { return header_; }
    DialPadBanner* banner() const { return banner_; }
    ScrollingNotice* notice() const { return notice_; }
    QPushButton* callButton() const { return callButton_; }
    QWidget* callBar() const { return tabBarView_; }
    const QList<Contact>& rows() const { return rows_; }
    // The text the rows in sight were found for.
    QString rowsText() const;
    QString personPhone() const { return personPhone_; }
    QString userName() const { return userName_; }
    // The call history is part of the screen (not taken out) and not hidden.
    bool isHistoryShown() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();
    // The banner and the notice, asked once per building of the view.
    void initComponent();
    void createCallTab();
    void setHistoryInHierarchy(bool in);
    void applyHistoryVisibility();
    void showFound(const QString& text, const QList<Contact>& rows);
    void showRows(const QList<Contact>& rows, const QString& text);
    // Banner and tab bar for an empty pad, else the matches and the call bar.
    void showStateOfText();

    const Common& calling_;
    QList<Contact> rows_;
    QString typed_;
    QListView* dataTableView_ = nullptr;
    ContactResultsModel* results_ = nullptr;
    ContactLookup* lookup_ = nullptr;
    CallRecordViewController* crvc_ = nullptr;
    KeyboardView* keyboardView_ = nullptr;
    QPointer<QWidget> tabBarView_;
    QPushButton* callButton_ = nullptr;
    const services::ServiceContext& context_;
    ContactLookup::Search search_;
    DialPadHeader* header_ = nullptr;
    DialPadBanner* banner_ = nullptr;
    ScrollingNotice* notice_ = nullptr;
    QString personPhone_;
    QString userName_;
    bool historyInHierarchy_ = true;
    bool historyHidden_ = false;
};
