#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <optional>

// The direct-dial account of the bound phone: asked of the direct-dial
// server, handed to the engine when complete (the first complete account of
// the process starts it), and told to the other screens through "DirectDial"
// in the defaults: "1" only when direct calls can be placed.
class DirectDialAccount {
public:
    static constexpr int kSipApiPort = 8881;
    static constexpr int kRequestTimeoutMs = 30000;

    // {"phone", "agentid", "md5"} as compact JSON to sipapi.php on the
    // deployment's direct-dial host.
    static platform::HttpRequest request();
    static void send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
                     platform::HttpClient::Handler onFailure);

    // Configures the engine from an accepted answer and stores whether direct
    // calls are offered. The account's SIP user, or nothing when the server
    // refused or sent no JSON.
    static std::optional<QString> take(const platform::HttpResponse& answer);
    // No answer at all: only call-back is offered.
    static void takeFailure(const platform::HttpResponse& response);

    // Forgets that the engine was started in this process.
    static void resetEngineStartForTesting();
};
