#pragma once
#include <QObject>
#include <QString>
#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

namespace platform::web {

// What a load ended with, in the phone platform's codes: cancelled when the
// user stopped it or a new load replaced it, otherwise one code per kind of
// failure. An HTTP error page is a page: it finishes, it does not fail.
struct LoadOutcome {
    enum class Kind { Started, Finished, Failed };
    Kind kind = Kind::Started;
    int code = 0;  // Failed only
    QString description;

    static constexpr int kCancelled = -999;
    static constexpr int kUnknown = -1;
    static constexpr int kTimedOut = -1001;
    static constexpr int kUnsupportedUrl = -1002;
    static constexpr int kCannotFindHost = -1003;
    static constexpr int kCannotConnectToHost = -1004;
    static constexpr int kConnectionLost = -1005;
    static constexpr int kNotConnectedToInternet = -1009;

    // The outcome of one loading report of the web engine.
    static LoadOutcome from(const QWebEngineLoadingInfo& info);
    // The platform code of a network error of the engine (its negative net codes).
    static int codeForEngineError(int engineCode);
};

// A web page shown in a view: loads an address or an HTML text, goes back
// when it has history, stops and reloads, and tells when a load starts,
// finishes or fails. Runs on the main thread. Only http and https addresses
// are loaded; any other is refused, logged, and reported as a failure.
class WebPage : public QObject {
    Q_OBJECT
public:
    explicit WebPage(QWidget* parent);
    ~WebPage() override;

    QWidget* view() const;

    void loadAddress(const QString& address);
    void loadHtml(const QString& html, const QUrl& base = QUrl());
    bool canGoBack() const;
    void goBack();
    bool isLoading() const { return activeLoads_ > 0; }
    void stop();
    void reload();
    // The address being shown or loaded.
    QUrl url() const;

    static bool isLoadableAddress(const QString& address);

signals:
    void loadStarted();
    void loadFinished();
    void loadFailed(int code, const QString& description);

private:
    void report(const QWebEngineLoadingInfo& info);
    void refuse(const QString& address);

    QWebEngineView* view_;
    // Loads started and not yet ended: a replaced load may end after its
    // successor has started.
    int activeLoads_ = 0;
    QUrl lastStarted_;
    QUrl lastFinished_;
};

}  // namespace platform::web
