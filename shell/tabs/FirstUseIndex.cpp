#include "shell/tabs/FirstUseIndex.h"

#include "platform/ui/ProgressOverlay.h"
#include "services/db/BrevinDAO.h"
#include "services/db/InitBrevinDataDelegate.h"

#include <thread>

// One first-use build on a worker of its own. It owns itself: it is deleted
// on the main thread once the worker has returned, and tells its index
// (while that still exists) the progress and the end.
class FirstUseIndex::Build : public QObject, public InitBrevinDataDelegate {
public:
    Build(BrevinDAO& dao, FirstUseIndex* index) : dao_(dao), index_(index) {}

    void start() {
        worker_ = std::thread([this] {
            dao_.initBrevinData(this);
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        });
    }

    // On the main thread; the worker waits for it.
    void initBrevinDataProgress(const QList<int>& progress) override {
        if (index_) index_->progressed(progress.value(0), progress.value(1));
    }

private:
    void finish() {
        worker_.join();
        if (index_) index_->built();
        deleteLater();
    }

    BrevinDAO& dao_;
    QPointer<FirstUseIndex> index_;
    std::thread worker_;
};

FirstUseIndex::FirstUseIndex(EditableDatabase database, BrevinDAO& dao, QObject* parent)
    : QObject(parent), database_(std::move(database)), dao_(dao) {}

bool FirstUseIndex::createIfNeeded() {
    lastCopy_ = database_.createIfNeeded();
    return lastCopy_ == EditableDatabase::Copy::Copied;
}

void FirstUseIndex::run(QWidget* view) {
    const bool firstUse = createIfNeeded();
    if (lastCopy_ == EditableDatabase::Copy::Failed) return;  // no database to index; tried again next start
    if (!firstUse) {
        dao_.initBrevinData(nullptr);
        return;
    }
    progressTexts_.clear();
    overlay_ = new platform::ui::ProgressOverlay(view);
    overlay_->setLabelText(QStringLiteral("正在为第一次使用准备索引..."));
    overlay_->setRemoveFromSuperViewOnHide(true);
    overlay_->showOverlay(true);
    (new Build(dao_, this))->start();
}

void FirstUseIndex::progressed(int done, int total) {
    const QString text = QStringLiteral("%1/%2").arg(done).arg(total);
    progressTexts_ << text;
    if (overlay_) overlay_->setDetailsLabelText(text);
}

void FirstUseIndex::built() {
    if (overlay_) overlay_->hideOverlay(true);
    overlay_ = nullptr;
}
