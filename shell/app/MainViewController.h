#pragma once
#include "platform/ui/ViewControllerBase.h"
#include "services/net/NewNetWork.h"
#include "shell/app/EnterSoftDelegate.h"

#include <QPointer>

class QLabel;

// The launch screen: the launch picture (the one the ad server supplied in
// an earlier launch, else "Main.png"), the version on top, and after half a
// second the hand-over to the application delegate.
class MainViewController : public platform::ui::ViewControllerBase, public services::newNetWorkDelegate {
    Q_OBJECT
public:
    static constexpr int kHandOverDelayMs = 500;

    explicit MainViewController(QObject* parent = nullptr);
    ~MainViewController() override;

    EnterSoftDelegate* delegate() const { return delegate_; }
    // Not owned.
    void setDelegate(EnterSoftDelegate* delegate) { delegate_ = delegate; }

    void goToSoft();
    // Probes a download address; the answer picks the stored "downloadAddress".
    void checkDownloadAddress(const QString& address);

    QLabel* pictureView() const { return picture_; }
    QLabel* versionLabel() const { return version_; }

    void getTheAnalysizeResults(const QString& reply) override;
    void getFailResults(const QString& failure) override;

protected:
    void viewDidLoad() override;

private:
    EnterSoftDelegate* delegate_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* version_ = nullptr;
    QPointer<services::NewNetWork> probe_;
};
