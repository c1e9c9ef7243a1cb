// The call side of the test SIP service: answers the phone's INVITEs with a
// scripted sequence, echoes the call's RTP datagrams back as they came
// (scrambled RTP is its own inverse under the same Call-ID key), and can
// call the phone. Attaches to a SipTestService through its message hook.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/sip/SipTestService.h"

namespace sipservice {

enum class CallScript {
    RingThenAnswer,  // 100, 180 without SDP, then 200 with G.729A SDP after the answer delay
    EarlyMedia183,   // 100, 183 with SDP, then 200
    Ring180WithSdp,  // 100, 180 with SDP, then 200
    ChallengeFirst,  // 407 first, then as RingThenAnswer for the authorised INVITE
    Busy,            // 486
    NotFound,        // 404
    Redirect,        // 302 to "sip:redirected-<user>@service", then as RingThenAnswer
    NoAnswer,        // 100, 180 without SDP, and nothing more
    SlowRing,        // 100 at once, 180 without SDP after the answer delay, nothing more
    TryingOnly,      // 100 and nothing more; a CANCEL gets its 200 and the INVITE its 487
    TryingNo487,     // 100 and nothing more; a CANCEL gets its 200, the INVITE no final answer
    AnswerOnCancel,  // 100 and nothing more; a CANCEL crosses the 200 the peer sends then
};

class SipCallPeer {
public:
    struct Options {
        std::chrono::milliseconds answerDelay{2000};
        std::chrono::milliseconds hangupAfter{0};  // 0: the peer never hangs up
        std::string rtpAddress = "127.0.0.1";
        // The RTP port the peer's SDP names; 0: the port it sends from. Any
        // other port is a peer behind NAT, whose audio comes from elsewhere.
        int sdpRtpPort = 0;
        // Instead of echoing, send a G.729A tone of this frequency (Hz) in
        // the scrambled form to every answered call; 0: echo.
        double toneHz = 0;
        // A BYE without credentials is answered 407 (then 200 with them).
        bool challengeBye = false;
        // Added to the INVITE's 1xx and 2xx answers as it stands (a proxy's
        // "Record-Route: <sip:...;lr>" line without CRLF); empty: nothing.
        std::string recordRoute;
        // The URI the peer's Contact names in its answers; empty: the service.
        std::string contactUri;

        // The two timings, the rest as above.
        static Options timed(std::chrono::milliseconds answer, std::chrono::milliseconds hangup) {
            Options options;
            options.answerDelay = answer;
            options.hangupAfter = hangup;
            return options;
        }
    };

    // A request or answer the peer saw or sent.
    struct Event {
        std::string text;
        std::chrono::steady_clock::time_point at;
    };

    SipCallPeer(SipTestService& service, Options options);
    ~SipCallPeer();
    SipCallPeer(const SipCallPeer&) = delete;
    SipCallPeer& operator=(const SipCallPeer&) = delete;

    // Starts the RTP socket and the timer thread and takes the hook.
    bool start();
    void stop();

    void setScript(CallScript script);
    int rtpPort() const { return rtpPort_; }
    // RTP datagrams received (and echoed) so far.
    int rtpReceived() const { return rtpReceived_.load(); }
    // First byte of the last RTP datagram: 0x00 for the scrambled form,
    // 0x80 for plain RTP; -1 before any.
    int lastRtpFirstByte() const { return rtpFirstByte_.load(); }

    // Every SIP message the hook took, in order.
    std::vector<Event> messages() const;
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& pred, std::chrono::milliseconds timeout) const;

    // Calls the phone at `to` (framed under `phone` when framed). Returns the
    // Call-ID. withSdp: offer G.729A.
    std::string callPhone(const sockaddr_in& to, const std::string& phone, bool framed, bool withSdp = true);
    // CANCEL of the INVITE sent with callId.
    void cancelCall(const std::string& callId);
    // Sends any request text as it is (Via/CSeq etc. given by the caller).
    void sendRequest(const std::string& text, const sockaddr_in& to, const std::string& phone, bool framed);
    // BYE inside the answered call with callId.
    void hangup(const std::string& callId);
    // A request inside the answered call with callId (INFO, UPDATE, INVITE...).
    void sendInDialog(const std::string& callId, const std::string& method, const std::string& contentType = {},
                      const std::string& body = {});
    // Call-IDs of the calls the phone made to the peer, oldest first.
    std::vector<std::string> incomingCallIds() const;

    // The SDP the peer offers and answers with.
    std::string sdp() const;

private:
    struct Dialog {
        std::string invite;    // the INVITE (ours or the phone's)
        std::string toTag;     // our tag (incoming) or theirs (outgoing)
        std::string remoteTo;  // To of their 2xx, outgoing only
        bool framed = false;
        std::string phone;
        sockaddr_in peer{};
        bool answered = false;
        bool ended = false;
        bool outgoing = false;
        int cseq = 1;
        std::chrono::steady_clock::time_point created;
        sockaddr_in rtpTarget{};  // where the phone wants its audio (from its SDP)
        std::uint16_t rtpSeq = 0;
        std::uint32_t rtpTs = 0;
    };

    bool onMessage(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from);
    void onInvite(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from);
    void respond(const std::string& request, int code, const std::string& reason, const std::string& tag,
                 const std::string& body, const Dialog& d, const std::string& extra = {});
    void after(std::chrono::milliseconds delay, std::function<void()> action);
    void runTimers();
    void runRtp();
    void runTone();
    void sendToneFrame(const std::string& callId, Dialog& d);
    void record(const std::string& text);

    SipTestService& service_;
    Options options_;
    int rtpSock_ = -1;
    int rtpPort_ = 0;
    std::atomic<int> rtpReceived_{0};
    std::atomic<int> rtpFirstByte_{-1};
    std::atomic<bool> quit_{false};
    std::thread rtpThread_;
    std::thread timerThread_;
    std::thread toneThread_;
    void* encoder_ = nullptr;  // G.729A encoder of the tone
    std::uint64_t toneSample_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    CallScript script_ = CallScript::RingThenAnswer;
    std::map<std::string, Dialog> dialogs_;  // by Call-ID
    std::vector<Event> messages_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
};

}  // namespace sipservice
