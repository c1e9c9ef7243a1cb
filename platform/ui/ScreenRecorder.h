#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform::ui {

// Writes a picture of a window into a folder each time what it shows
// changes, so a run without a display can still be looked at afterwards.
// Files are numbered in order: 001-root-MainViewController.png, ...
// Without a window it pictures the key window of the moment, so it can be
// set up before the application builds its window.
class ScreenRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 50;

    ScreenRecorder(QWidget* window, const QString& folder, QObject* parent = nullptr);

    int picturesWritten() const { return count_; }
    // Takes a picture now (also used for the last picture before quitting).
    void capture(const QString& what);

private:
    QPointer<QWidget> window_;
    QString folder_;
    int count_ = 0;
};

}  // namespace platform::ui
