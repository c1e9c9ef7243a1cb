// The service's SIP server played on loopback: a registrar with a digest
// challenge that speaks plain SIP or the "KS" form (answering in the form it
// was asked in), records every datagram, and can be scripted to misbehave.
// Usable in-process by tests and by the localservice program.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/sip/RegistrarBindings.h"

namespace sipservice {

enum class RegistrarBehaviour {
    Normal,       // 401 challenge, then 200 for good credentials
    WrongRealm,   // challenges with a realm the phone has no credential for
    NoAnswer,     // records the REGISTER and says nothing
    Forbidden,    // 403
    Unavailable,  // 503
};

struct ReceivedDatagram {
    std::vector<std::uint8_t> bytes;  // as they came off the wire
    bool framed = false;              // started with "KS" and unwrapped
    std::string phone;                // user named in the frame
    std::string text;                 // SIP text (deciphered when framed)
    sockaddr_in from{};
    std::chrono::steady_clock::time_point at;
};

class SipTestService {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1";
        int port = 0;  // 0: any free port
        std::string realm = "127.0.0.1";
        int grantedExpires = 300;  // expiry in the 200 (0: the one asked for)
    };

    SipTestService();
    explicit SipTestService(Options options);
    ~SipTestService();
    SipTestService(const SipTestService&) = delete;
    SipTestService& operator=(const SipTestService&) = delete;

    bool start();
    void stop();
    int port() const { return port_; }
    const Options& options() const { return options_; }

    void addAccount(const std::string& user, const std::string& password);
    void setBehaviour(RegistrarBehaviour behaviour);
    // Answer framed requests in plain SIP (a server that never scrambles).
    void setAnswerPlain(bool plain);
    // Answers every REGISTER with this code and these extra header lines
    // (each ending in CRLF), before any challenge, `times` times (-1: for
    // good); code 0: as the behaviour says.
    void setRegisterAnswer(int code, std::string extraHeaders = {}, int times = -1);
    // Answers REGISTERs as a registrar that sees the phone at host:port:
    // "received" and "rport" in the top Via (empty host: the real source).
    void setSeenAddress(std::string host, int port);

    std::vector<ReceivedDatagram> datagrams() const;
    void clearDatagrams();
    // Waits (real time) until pred holds over the recorded datagrams.
    bool waitFor(const std::function<bool(const std::vector<ReceivedDatagram>&)>& pred,
                 std::chrono::milliseconds timeout) const;
    // Counts of recorded requests of a method, and of REGISTERs answered 200.
    int countRequests(const std::string& method) const;
    bool isRegistered(const std::string& user) const;
    // The contact URIs the registrar holds for a user, oldest first.
    std::vector<std::string> bindings(const std::string& user) const;

    // Everything but REGISTER goes first to the hook (the call side); it
    // returns true when it took the message. May be replaced while running.
    using MessageHook =
        std::function<bool(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from)>;
    // Once it returns, an old hook is no longer running.
    void setMessageHook(MessageHook hook) {
        std::lock_guard<std::mutex> guard(hookMutex_);
        hook_ = std::move(hook);
    }
    // Sends SIP text in the form named (framed under the phone's password).
    void sendAs(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& to) {
        reply(text, framed, phone, to);
    }

    // Sends raw bytes (plain or framed) to an address.
    void sendRaw(const std::vector<std::uint8_t>& bytes, const sockaddr_in& to);
    void sendText(const std::string& text, const sockaddr_in& to);

private:
    void run();
    void handleDatagram(const std::uint8_t* data, size_t len, const sockaddr_in& from);
    void handleRegister(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from);
    void handleRegisterAnswered(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from,
                                const std::function<std::string(const std::string&)>& edit);
    void reply(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& to);
    std::string passwordOf(const std::string& user) const;

    Options options_;
    int sock_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<ReceivedDatagram> datagrams_;
    std::map<std::string, std::string> accounts_;
    std::map<std::string, bool> registered_;
    RegistrarBindings bindings_;
    std::vector<std::string> nonces_;
    RegistrarBehaviour behaviour_ = RegistrarBehaviour::Normal;
    bool answerPlain_ = false;
    int registerCode_ = 0;
    int registerTimes_ = -1;
    std::string registerExtra_;
    std::string seenHost_;
    int seenPort_ = 0;
    std::mutex hookMutex_;  // held while the hook runs
    MessageHook hook_;
};

// A response to `request` (plain SIP text) with the given code and extra
// header lines (each ending in CRLF).
std::string buildResponse(const std::string& request, int code, const std::string& reason,
                          const std::string& extraHeaders = {});

}  // namespace sipservice
