#pragma once
#include "platform/ui/ViewControllerBase.h"

class QLabel;

// Start, end and length in seconds of the last measured call-back call, as
// the call-time measurement stored them ("starTime", "endTime").
class RecordCallingTimeViewCtrl : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit RecordCallingTimeViewCtrl(QObject* parent = nullptr);

    QLabel* labStartTime() const { return labStartTime_; }
    QLabel* labEndTime() const { return labEndTime_; }
    QLabel* labSum() const { return labSum_; }

    // Seconds between two stored texts; a missing or non-numeric text counts as 0.
    static qint64 secondsBetween(const QString& start, const QString& end);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    QLabel* labStartTime_ = nullptr;
    QLabel* labEndTime_ = nullptr;
    QLabel* labSum_ = nullptr;
};
