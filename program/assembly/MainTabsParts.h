#pragma once
#include "shell/engineport/CallEngine.h"
#include "shell/tabs/FirstEngineStart.h"

class BrevinDAO;
class MoreViewController;
class ViewController;

namespace services {
class ServiceContext;
}

// The main tab screen and the More tab built with what they use: the
// service context, the engine port, the shared database and the
// application's screens. The program keeps one for its whole life.
class MainTabsParts {
public:
    MainTabsParts(const services::ServiceContext& context, CallEngine engine, BrevinDAO& dao);

    // With its start-up exchanges and its contact index.
    ViewController* makeMainTabs();
    // With its log-out, links and the screens its rows open.
    MoreViewController* makeMoreTab();

    const services::ServiceContext& context() const { return context_; }
    const CallEngine& engine() const { return engine_; }

private:
    const services::ServiceContext& context_;
    CallEngine engine_;
    BrevinDAO& dao_;
    // The first complete account of the process starts the engine.
    FirstEngineStart firstStart_;
};
