#pragma once
#include "platform/core/HttpClient.h"
#include "shell/engineport/CallEngine.h"

#include <QString>
#include <functional>
#include <optional>

struct DirectDialReply;
class FirstEngineStart;

namespace services {
class ServiceContext;
}

// The direct-dial account of the bound phone: asked of the direct-dial
// server, handed to the engine when complete (the first complete account of
// the process starts it), and told to the other screens through "DirectDial"
// in the settings: "1" only when direct calls can be placed.
class DirectDialAccount {
public:
    static constexpr int kSipApiPort = 8881;
    static constexpr int kRequestTimeoutMs = 30000;

    // restartRequested: whether the engine asked to be started again.
    DirectDialAccount(platform::HttpClient& http, const services::ServiceContext& context, CallEngine engine,
                      FirstEngineStart& firstStart, std::function<bool()> restartRequested);

    // {"phone", "agentid", "md5"} as compact JSON to sipapi.php on the
    // deployment's direct-dial host.
    platform::HttpRequest request() const;
    // Sends the request; an accepted answer's SIP user goes to onAccount.
    void fetch(std::function<void(const QString& sipphone)> onAccount);

    // Configures the engine from an accepted answer and stores whether direct
    // calls are offered. The account's SIP user, or nothing when the server
    // refused or sent no JSON.
    std::optional<QString> take(const platform::HttpResponse& answer);
    // No answer at all: only call-back is offered.
    void takeFailure(const platform::HttpResponse& response);

private:
    void storeDirectDial(bool offered);
    void configureEngine(const DirectDialReply& reply);

    platform::HttpClient& http_;
    const services::ServiceContext& context_;
    CallEngine engine_;
    FirstEngineStart& firstStart_;
    std::function<bool()> restartRequested_;
};
