#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class HttpClient;
}  // namespace platform
namespace services {
class ServiceContext;
}

// The call-back request: asks the business server ("call.php") to ring both
// parties and reads its "|" reply. An accepted reply carries either the
// call-time key "QB…", which is stored for the call-time report, or a text
// for the status line; a refusal shows the server's reason, or the network
// text when it gave none, sent an error page or an unreadable reply, or no
// answer came. A read reply leaves its timing line in the diagnostic log, a
// failure its failure line.
class CallBackRequest : public QObject {
public:
    struct Outcomes {
        // The server rings both parties: a text for the status line, none
        // when the server sent the key.
        std::function<void(const std::optional<QString>& status)> accepted;
        // Nobody will ring: the text for the status line.
        std::function<void(const QString& status)> refused;
    };
    static constexpr const char* kNoNetwork = "网络不通或者连接超时";
    // What the request is sent with: the client and the context (the
    // user's number and account and the business server's address in, the
    // call-time key out, the clock and the diagnostic log).
    struct Parts {
        platform::HttpClient& http;
        const services::ServiceContext& context;
    };

    CallBackRequest(Parts parts, Outcomes outcomes, QObject* parent = nullptr);

    // Asks for a call-back to `called`, on a connection closed after the answer.
    void send(const QString& called);
    // Reads a reply of the server as if it had just arrived.
    void readReply(const QString& reply);
    // Answers that arrive from now on are dropped unread.
    void ignoreAnswers() { ignoring_ = true; }
    // Drops the request under way; none of its handlers runs.
    void cancel();
    // Forgets the call-time key: the measurement ends with the call screen,
    // whatever the mode.
    void forgetCallTimeKey();

private:
    QString address() const;
    void refuse(const QString& reason);

    Parts parts_;
    Outcomes outcomes_;
    quint64 startTime_ = 0;
    bool ignoring_ = false;
};
