#pragma once
#include "services/db/Contact.h"
#include "shell/engineport/CallEngine.h"
#include "shell/tabs/FirstEngineStart.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BrevinDAO;
class Common;
class ScreenCallPresenter;
class UpgradeAlerts;
class MoreViewController;
class ViewController;

namespace services {
class ServiceContext;
}

// The main tab screen and the More tab built with what they use: the
// service context, the engine port, the shared database, the calling
// entry and the application's screens. The program keeps one for its whole
// life.
class MainTabsParts {
public:
    MainTabsParts(const services::ServiceContext& context, CallEngine engine, BrevinDAO& dao);
    ~MainTabsParts();

    // The one entry every calling screen places its calls through: notices
    // and sheets over the key window, the context's settings store, the
    // shared database's history and the in-call screen, whose sessions use
    // the engine port, the context and the program's scheduler,
    // notifications and lifecycle.
    const Common& calling() const { return *calling_; }
    // With its start-up exchanges and its contact index.
    ViewController* makeMainTabs();
    // With its log-out, links and the screens its rows open.
    MoreViewController* makeMoreTab();

    const services::ServiceContext& context() const { return context_; }
    const CallEngine& engine() const { return engine_; }
    // The dial pad's lookup of typed text in the shared database's contact index.
    std::function<std::optional<QList<Contact>>(const QString& text)> contactSearch() const;

private:
    const services::ServiceContext& context_;
    CallEngine engine_;
    BrevinDAO& dao_;
    // The first complete account of the process starts the engine.
    FirstEngineStart firstStart_;
    std::unique_ptr<ScreenCallPresenter> presenter_;
    std::unique_ptr<Common> calling_;
    // The start's upgrade question goes over the main tab screen of the
    // time; the program keeps the parts until after its event loop.
    std::unique_ptr<UpgradeAlerts> upgradeAlerts_;
};
