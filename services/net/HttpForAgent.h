#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {
class HttpClient;
}

namespace services {

class ServiceContext;

// The ad client's delegate; each operation is optional (the defaults do
// nothing) and receives the reply text of its request tag.
class requestForAgentDelegate {
public:
    virtual ~requestForAgentDelegate() = default;
    virtual void requestAdvSuccess(const QString& /*reply*/) {}         // tag "getAdv"
    virtual void requestLuanchViewSuccess(const QString& /*reply*/) {}  // tag "getLaunchView"
    virtual void requestQueryPriSuccess(const QString& /*reply*/) {}    // tag "queryPri"
};

// Asks the ad server for one kind of content and routes the reply by the
// request's tag. One request is outstanding: a new one replaces the old,
// and destroying the client cancels it, so no reply arrives afterwards.
class HttpForAgent : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;

    explicit HttpForAgent(QObject* parent = nullptr);
    // Asks with the context's values and address; the context outlives the client.
    explicit HttpForAgent(const ServiceContext& context, QObject* parent = nullptr);
    ~HttpForAgent() override;

    // Ad types: "3" launch picture, "9" banner, "4" notices, "1" call screen.
    void requestData(const QString& adType, const QString& tag);
    // Sends body to the "soft-ad-url" (the context's, else the bundle's); the
    // address argument is not used.
    void loadData(const QString& address, const QByteArray& body, const QString& tag);

    bool isLoading() const;

    // The request document for an ad type, from the stored values (the
    // context's, or the process's for the screens' own clients).
    static QString requestBody(const ServiceContext& context, const QString& adType);
    static QString requestBody(const QString& adType);
    // "http://" + the ad server's host + ":8008/": where the items' picture paths live.
    static QString pictureBaseAddress(const ServiceContext& context);
    static QString pictureBaseAddress();

    requestForAgentDelegate* delegate() const { return delegate_; }
    // Not owned; the owner clears it when it goes away.
    void setDelegate(requestForAgentDelegate* delegate) { delegate_ = delegate; }

private:
    platform::HttpClient* http_;
    const ServiceContext* context_ = nullptr;
    requestForAgentDelegate* delegate_ = nullptr;
};

}  // namespace services
