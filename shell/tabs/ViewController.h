#pragma once
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewControllerBase.h"
#include "shell/tabs/EditableDatabase.h"
#include "shell/tabs/FirstUseIndex.h"
#include "shell/tabs/MainTabsStartup.h"

#include <QStringList>
#include <memory>

class Common;

// The main tab screen shown while an account is bound. It draws the tab bar
// and forwards the taps on it; what it starts belongs to the objects the
// program gives it: the start-up exchanges once loaded (MainTabsStartup)
// and the contact index at the first appearance (FirstUseIndex). Other
// screens reach the one created last through sharedInstance().
class ViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    // Without parts the screen only draws its tabs (for screens shown alone).
    explicit ViewController(QObject* parent = nullptr);
    // Without a calling entry a picked phone places no call.
    ViewController(std::unique_ptr<MainTabsStartup> startup, std::unique_ptr<FirstUseIndex> index,
                   const Common* calling, QObject* parent = nullptr);
    ~ViewController() override;

    // The main tab screen created last, or nothing before the first one.
    static ViewController* sharedInstance();

    platform::ui::TabBarController* tabBarControllerOfScreen() const { return tabBarController_; }
    QString sipphone() const { return sipphone_; }
    void setSipphone(const QString& sipphone) { sipphone_ = sipphone; }

    // Database and contact index.
    using DatabaseCopy = EditableDatabase::Copy;
    // True only when the database had to be copied (first use) and was.
    bool createEditableCopyOfDatabaseIfNeeded() { return index_ && index_->createIfNeeded(); }
    DatabaseCopy lastDatabaseCopy() const { return index_ ? index_->lastCopy() : DatabaseCopy::Existed; }
    void initBrevinData();
    platform::ui::ProgressOverlay* progressOverlay() const { return index_ ? index_->overlay() : nullptr; }
    // Every detail text the overlay showed, in order (for tests and logs).
    QStringList progressTexts() const { return index_ ? index_->progressTexts() : QStringList(); }

    void reloadCallRecords(platform::ui::ViewControllerBase* tab);

    // A phone value chosen in an address-book person picker: kept without
    // "-" and "+", with the person's name, then the call-type choice.
    void personPickerDidChoosePhone(const QString& phone, const QString& lastName, const QString& firstName);
    void showCallTypeView();
    QString personPhone() const { return personPhone_; }
    QString userName() const { return userName_; }

    bool hasPendingRequests() const { return startup_ && startup_->hasPendingRequests(); }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void forwardAppearance(bool appearing, bool begin, bool animated) override;

private:
    void buildTabs();
    void tabSelected(int index);

    std::unique_ptr<MainTabsStartup> startup_;
    std::unique_ptr<FirstUseIndex> index_;
    const Common* calling_;
    platform::ui::TabBarController* tabBarController_ = nullptr;
    bool isInited_ = false;
    QString sipphone_;
    QString personPhone_;
    QString userName_;
};
