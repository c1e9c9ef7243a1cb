#include "services/state/RequestSigner.h"

#include "platform/core/Bundle.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

namespace services {

QString RequestSigner::constant(SigningConstant which) {
    const char* key = keys::deploy::SignKey3;
    if (which == SigningConstant::CallTime)
        key = keys::deploy::SignKey7;
    else if (which == SigningConstant::DirectDial)
        key = keys::deploy::SignKey11;
    return platform::Bundle::deploy(key).value_or(QString());
}

QString RequestSigner::sign(const QStringList& values, SigningConstant which) {
    return signWith(values, constant(which));
}

QString RequestSigner::signWith(const QStringList& values, const QString& constant) {
    return GlobalVar::md5Str(values.join(QString()) + constant);
}

}  // namespace services
