#pragma once
#include "shell/tabs/EditableDatabase.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class BrevinDAO;
class QWidget;

namespace platform::ui {
class ProgressOverlay;
}

// The contact index step of the main tab screen's first appearance: makes
// sure the database exists, then builds the index. On first use (the
// database was just copied) the build runs on a worker under an overlay
// with its "done/total" progress; later it only adds the persons that are
// new, on the spot. The build does not hold the screen: a screen that goes
// while it runs leaves it to finish on its own.
class FirstUseIndex : public QObject {
public:
    FirstUseIndex(EditableDatabase database, BrevinDAO& dao, QObject* parent = nullptr);

    // Copies the database when missing; true only when it had to and did.
    bool createIfNeeded();
    // The database step, then the index; the overlay goes over the view.
    void run(QWidget* view);

    EditableDatabase::Copy lastCopy() const { return lastCopy_; }
    platform::ui::ProgressOverlay* overlay() const { return overlay_; }
    // Every detail text the overlay showed, in order.
    QStringList progressTexts() const { return progressTexts_; }

private:
    class Build;
    void progressed(int done, int total);
    void built();

    EditableDatabase database_;
    BrevinDAO& dao_;
    EditableDatabase::Copy lastCopy_ = EditableDatabase::Copy::Existed;
    QPointer<platform::ui::ProgressOverlay> overlay_;
    QStringList progressTexts_;
};
