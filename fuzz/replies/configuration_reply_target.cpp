// The configuration server's reply applied to the user defaults and the relay
// list file (in a temporary data folder).
#include "fuzz/FuzzTarget.h"
#include "fuzz/replies/QtInputs.h"
#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"
#include "shell/app/ConfigurationReply.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_qt();
    static const services::ServiceContext context({
        platform::UserDefaults::standard(),
        [](const QString& key) { return platform::Bundle::soft(key); },
        [](const QString& key) { return platform::Bundle::deploy(key); },
        {},
        {},
        {},
        {},
        {},
        {},
    });
    const ConfigurationReply reply(context,
                                   QDir(platform::Paths::documentsDir()).filePath(keys::files::ZhongzhuanUrlPlist));
    reply.apply(fuzz::utf8_text(data, size));
    return 0;
}
