#pragma once
#include <QFont>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

class QLabel;

namespace platform::ui {

class ActivityIndicator;

// The busy overlay that covers a view while something runs: a text, a
// detail text, an optional progress figure. It can run a given operation on
// a worker thread while shown; the operation reports progress through the
// handle it gets, and the overlay hides itself when the operation returns.
class ProgressOverlay : public QWidget {
    Q_OBJECT
public:
    // Given to the worker operation; safe to use from the worker thread.
    class Progress {
    public:
        explicit Progress(ProgressOverlay* overlay) : overlay_(overlay) {}
        void setProgress(double fraction);
        void setLabelText(const QString& text);

    private:
        ProgressOverlay* overlay_;
    };

    explicit ProgressOverlay(QWidget* parent);
    ~ProgressOverlay() override;

    // Creates an overlay over the view and shows it.
    static ProgressOverlay* showOn(QWidget* view, const QString& text);

    void setLabelText(const QString& text);
    QString labelText() const;
    void setDetailsLabelText(const QString& text);
    QString detailsLabelText() const;
    void setLabelFont(const QFont& font);
    void setDetailsLabelFont(const QFont& font);
    // What stands above the texts: the busy figure, nothing (text only), or
    // a picture of the caller's (a check mark when something is done).
    enum class Mode { Indeterminate, Text, CustomView };
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    void setCustomPicture(const QString& imagePath);
    void setProgress(double fraction);
    double progress() const { return progress_; }
    // A box that only tells something: the view under it stays as it is,
    // undimmed, and takes its taps as if the box were not there.
    void setLetsTapsThrough(bool through);
    bool letsTapsThrough() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }
    // Deleted (later) once hidden, as the phone overlays are removed from their view.
    void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
    // Called on the main thread each time the overlay has been hidden.
    void setHiddenHandler(std::function<void()> handler) { hiddenHandler_ = std::move(handler); }

    void showOverlay(bool animated);
    void hideOverlay(bool animated);
    // Hides after the delay, on the application's delay scheduler.
    void hideOverlay(bool animated, int afterMilliseconds);
    bool isShowing() const { return showing_; }

    // Shows the overlay, runs work on a worker thread, hides when it returns.
    void showWhileExecuting(std::function<void(Progress&)> work, bool animated);
    bool isWorking() const { return working_.load(); }

private:
    void joinWorker();

    QLabel* label_;
    QLabel* details_;
    QLabel* figure_;
    ActivityIndicator* spinner_;
    double progress_ = -1;
    Mode mode_ = Mode::Indeterminate;
    bool removeOnHide_ = false;
    bool showing_ = false;
    std::atomic<bool> working_{false};
    std::thread worker_;
    std::function<void()> hiddenHandler_;
};

}  // namespace platform::ui
