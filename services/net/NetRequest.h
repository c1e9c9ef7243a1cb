#pragma once
#include <QObject>
#include <QString>

namespace platform {
class HttpClient;
}

namespace services {

class NetRequest;
class ServiceContext;

// What a NetRequest tells its owner; both operations are optional.
class NetRequest_delegate {
public:
    virtual ~NetRequest_delegate() = default;
    // The whole reply text; an empty reply is not delivered.
    virtual void Delegate_FeedBack(NetRequest* /*request*/, const QString& /*reply*/) {}
    // "网络不通或者连接超时" on a transport failure or the 15-second time-out.
    virtual void Delegate_FeedBackFail(NetRequest* /*request*/, const QString& /*failure*/) {}
};

// Posts an XML body with the identity headers "mcid", "product" (both the
// bundle's "soft-id"), "platform" ("iphone") and "msisdn": the stored
// "TempPhoto" when there and not empty (then removed, so it serves one
// request), else "LOGIN_USER_KEY", else empty; all from the context.
class NetRequest : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 15000;

    // The context outlives the request.
    explicit NetRequest(const ServiceContext& context, QObject* parent = nullptr);
    ~NetRequest() override;

    void getNetWork(const QString& url, const QString& body);
    bool isLoading() const;

    NetRequest_delegate* delegate() const { return delegate_; }
    // Not owned; the owner clears it when it goes away.
    void setDelegate(NetRequest_delegate* delegate) { delegate_ = delegate; }

    // The "msisdn" header value, using up "TempPhoto" when it is there.
    QString takeMsisdn() const;

private:
    const ServiceContext& context_;
    platform::HttpClient* http_;
    NetRequest_delegate* delegate_ = nullptr;
};

}  // namespace services
