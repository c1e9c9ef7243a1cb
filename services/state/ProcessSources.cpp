#include "services/state/ProcessSources.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "services/state/Clock.h"
#include "services/state/GlobalVar.h"

namespace services {

ServiceContext::Sources processSources() {
    return {
        platform::UserDefaults::standard(),
        [](const QString& key) { return platform::Bundle::soft(key); },
        [](const QString& key) { return platform::Bundle::deploy(key); },
        [](const QString& key) -> std::optional<QString> {
            if (key == QLatin1String("CFBundleVersion")) return platform::Bundle::version();
            if (key == QLatin1String("CFBundleIdentifier")) return platform::Bundle::identifier();
            return std::nullopt;
        },
        &Clock::nowMs,
        &GlobalVar::writeToTheSystemLog,
        &GlobalVar::writeTheInfoToTheLocal,
        &GlobalVar::getNetWorkStates,
        [] { return std::optional<int>(GlobalVar::getCarrierNetWorkSignal()); },
    };
}

}  // namespace services
