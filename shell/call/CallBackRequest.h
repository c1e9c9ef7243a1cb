#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class HttpClient;
}

// The call-back request: asks the business server ("call.php") to ring both
// parties and reads its "|" reply. An accepted reply carries either the
// call-time key "QB…", which is stored for the call-time report, or a text
// for the status line; a refusal carries the server's reason (empty when it
// gave none, or sent an error page or an unreadable reply); a transport
// failure is reported on its own. A read reply leaves its timing line in the
// diagnostic log, a failure its failure line.
class CallBackRequest : public QObject {
public:
    struct Outcomes {
        // The text for the status line; none when the server sent the key.
        std::function<void(const std::optional<QString>& shown)> accepted;
        std::function<void(const QString& reason)> refused;
        std::function<void()> failed;
    };

    explicit CallBackRequest(Outcomes outcomes, QObject* parent = nullptr);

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
    static void forgetCallTimeKey();

private:
    Outcomes outcomes_;
    platform::HttpClient* http_ = nullptr;
    quint64 startTime_ = 0;
    bool ignoring_ = false;
};
