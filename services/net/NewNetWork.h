#pragma once
#include <QObject>
#include <QString>

namespace platform {
class HttpClient;
}

namespace services {

// What a NewNetWork client tells its owner. Both operations are optional:
// the defaults do nothing.
class newNetWorkDelegate {
public:
    virtual ~newNetWorkDelegate() = default;
    // The whole reply as UTF-8 text; only a non-empty, valid reply.
    virtual void getTheAnalysizeResults(const QString& /*reply*/) {}
    // "网络不通或者连接超时" on a transport failure or time-out.
    virtual void getFailResults(const QString& /*failure*/) {}
    // The answer came but held no text (empty, or not UTF-8), so the owner
    // can end its wait.
    virtual void getEmptyResults() {}
};

// Posts one text body and hands back the reply text. One request at a time;
// a new request replaces the running one. Destroying the client cancels its
// request without a word to the delegate.
class NewNetWork : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 15000;

    explicit NewNetWork(QObject* parent = nullptr);
    ~NewNetWork() override;

    void getNetUrl(const QString& url, const QString& body);
    static QString Getmd5code(const QString& value);
    // A request is under way (its answer has not been handled yet).
    bool isLoading() const;

    newNetWorkDelegate* delegate() const { return delegate_; }
    // Not owned; the owner clears it when it goes away.
    void setDelegate(newNetWorkDelegate* delegate) { delegate_ = delegate; }

private:
    platform::HttpClient* http_;
    newNetWorkDelegate* delegate_ = nullptr;
};

}  // namespace services
