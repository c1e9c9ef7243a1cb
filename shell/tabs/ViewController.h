#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewControllerBase.h"
#include "services/db/InitBrevinDataDelegate.h"
#include "shell/tabs/AnswerPictures.h"
#include "shell/tabs/DirectDialAccount.h"
#include "shell/tabs/EditableDatabase.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class BrevinDAO;

// The main tab screen shown while an account is bound. It draws the tab bar,
// the first-use index overlay and the alerts of the upgrade check and the
// server notice, and starts at load what other parts do: the direct-dial
// account and engine start (DirectDialAccount), the answer-screen pictures
// (AnswerPictures), the server notice (NoticeFeed) and the upgrade check
// (services::UpdateCheck); at its first appearance the local database
// (EditableDatabase) and its contact index. Its requests share one client,
// so none is answered after the screen is gone. Other screens reach the one
// created last through sharedInstance().
class ViewController : public platform::ui::ViewControllerBase, public InitBrevinDataDelegate {
    Q_OBJECT
public:
    static constexpr int kSipApiPort = DirectDialAccount::kSipApiPort;
    static constexpr int kMaxAnswerPictures = AnswerPictures::kMaxPictures;

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The main tab screen created last, or nothing before the first one.
    static ViewController* sharedInstance();

    platform::ui::TabBarController* tabBarControllerOfScreen() const { return tabBarController_; }
    QString sipphone() const { return sipphone_; }
    void setSipphone(const QString& sipphone) { sipphone_ = sipphone; }

    // Database and contact index.
    using DatabaseCopy = EditableDatabase::Copy;
    // True only when the database had to be copied (first use) and was.
    bool createEditableCopyOfDatabaseIfNeeded();
    DatabaseCopy lastDatabaseCopy() const { return lastCopy_; }
    void initBrevinData();
    void initBrevinDataProgress(const QList<int>& progress) override;
    platform::ui::ProgressOverlay* progressOverlay() const { return HUD_; }
    // Every detail text the overlay showed, in order (for tests and logs).
    QStringList progressTexts() const { return progressTexts_; }

    void reloadCallRecords(platform::ui::ViewControllerBase* tab);

    // A phone value chosen in an address-book person picker: kept without
    // "-" and "+", with the person's name, then the call-type choice.
    void personPickerDidChoosePhone(const QString& phone, const QString& lastName, const QString& firstName);
    void showCallTypeView();
    QString personPhone() const { return personPhone_; }
    QString userName() const { return userName_; }

    // Direct-dial account and engine start.
    void getDirectCallInfo();
    void askSuccess(const platform::HttpResponse& response);
    void askFail(const platform::HttpResponse& response);

    // Upgrade check.
    void updateVersion();
    void updateSuccess(const platform::HttpResponse& response);
    void updateFail(const platform::HttpResponse& response);
    void alertViewClickedButtonAtIndex(int index);
    QString updateAddress() const { return updateAddress_; }

    // Server notice.
    void getSysInfro();
    void getMsgSuccess(const platform::HttpResponse& response);
    void getMsgFail(const platform::HttpResponse& response);

    // Answer-screen pictures.
    void getjietingIm();
    void jietingAdSuccess(const platform::HttpResponse& response);
    void jietingAdFail(const platform::HttpResponse& response);

    bool hasPendingRequests() const { return http_->pendingCount() > 0; }

    // The database the index step uses; the shared one by default.
    static void setDatabaseForTesting(std::function<BrevinDAO&()> database);
    // Forgets that the engine was started in this process.
    static void resetEngineStartForTesting();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void forwardAppearance(bool appearing, bool begin, bool animated) override;

private:
    void buildTabs();
    void tabSelected(int index);
    static int currentHour();

    platform::ui::TabBarController* tabBarController_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    QStringList progressTexts_;
    bool isInited_ = false;
    DatabaseCopy lastCopy_ = DatabaseCopy::Existed;
    QString sipphone_;
    QString updateAddress_;
    QString personPhone_;
    QString userName_;
    platform::HttpClient* http_;
};
