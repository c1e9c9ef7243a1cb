// A server's JSON text read by each reader that takes one: the generic reply
// reader, the direct-dial server's answer, and the recharge server's package
// list (behind its "1|") with every field turned into text.
#include <QJsonArray>
#include <QJsonObject>

#include "fuzz/FuzzTarget.h"
#include "fuzz/replies/QtInputs.h"
#include "screens/recharge/RechargeLayout.h"
#include "services/net/HttpFeedBack.h"
#include "shell/tabs/DirectDialReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_qt();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = fuzz::utf8_text(data, size);

    services::HttpFeedBack::feedBackContent(text);

    const DirectDialReply reply = DirectDialReply::parse(bytes);
    if (reply.offersDirectDial() && !reply.hasCompleteAccount()) fuzz_fail("direct dial offered without an account");

    const auto packages = RechargeLayout::packagesFromReply(QStringLiteral("1|") + text);
    if (!packages) return 0;
    for (const QJsonValue& package : *packages) {
        const QJsonObject object = package.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            RechargeLayout::splitPackageInfo(RechargeLayout::jsonText(it.value()));
    }
    return 0;
}
