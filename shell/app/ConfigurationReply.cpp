/*
 * Applies a configuration reply. The text must contain the success code, then it is parsed as XML.
 * Each known element under "Root" is written to the context's settings, or its key is removed when
 * the element is absent. Finally, the relay addresses are written as a property-list file. The
 * settings are flushed before the file is written.
 */
#include "shell/app/ConfigurationReply.h"

#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "services/net/XmlDictionary.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QDebug>
#include <optional>

bool ConfigurationReply::createTheZhongzhuanUrlsFile(const QStringList& urls) const {
    // The addresses are written as one array, and the result of the write is returned. apply
    // ignores it and reports Applied either way.
    return platform::PropertyList::writeFileAtomically(relayListPath_,
                                                       QVariant(QVariantList(urls.begin(), urls.end())));
}

ConfigurationReply::Outcome ConfigurationReply::apply(const QString& replyText) const {
    // The service sends raw "&" in addresses, which XML does not allow.
    QString text = replyText;
    // Every '&' in the whole reply becomes '$'. Only the vip address turns '$' back into '&',
    // while every other value is stored with '$'.
    text.replace('&', '$');
    // This is a plain substring check made before parsing. For example, "<rcode>1</rcode>" returns
    // NotCounted and writes nothing.
    if (text.isEmpty() || !text.contains(QLatin1String("<rcode>0</rcode>"))) return Outcome::NotCounted;

    QString error;
    const auto dictionary = services::XmlDictionary::parse(text, &error);
    if (!dictionary) {
        qInfo().noquote() << "parseError=====" + error;
        return Outcome::Unreadable;
    }
    auto& defaults = context_.settings();
    // Any readable reply stores the bundle's extension address as the final configuration address,
    // which ConfigurationRequest::url reads first.
    defaults.setString(keys::FinalKuozhanUrl,
                       context_.soft(QString::fromLatin1(keys::soft::ExtaUrl)).value_or(QString()));
    defaults.synchronize();
    // No value removes the key, as writing nothing to the store does.
    auto store = [&defaults](const char* key, const std::optional<QString>& value) {
        if (value)
            defaults.setString(key, *value);
        else
            defaults.remove(key);
    };

    auto element = [&](const char* name) { return services::XmlDictionary::textAt(*dictionary, {"Root", name}); };

    const auto vipurl = element("vipurl");
    std::optional<QString> vipName;
    std::optional<QString> vipUrl;
    if (vipurl) {
        qInfo().noquote() << "客服tempVipUrl是：" + *vipurl;
        // An empty vipurl stores two empty strings, so both keys are kept rather than removed.
        if (vipurl->isEmpty()) {
            vipName = QString();
            vipUrl = QString();
        } else {
            // name@address; a text without "@" is all name and no address.
            const QStringList parts = vipurl->split('@');
            vipName = parts.value(0);
            vipUrl = parts.value(1).replace('$', '&');
            qInfo().noquote() << "名字是::" + *vipName;
            qInfo().noquote() << "会员地址是:" + *vipUrl;
        }
    }
    const auto baoyue = element("baoyue");

    store(keys::KefuCall, element("phone"));
    store(keys::VipName, vipName);
    store(keys::VipUrl, vipUrl);
    store(keys::UpdateFile, element("uploadlog"));
    store(keys::TuijianContent, element("share"));
    store(keys::WebAdd, element("officeweb"));
    store(keys::BaoyueOrLiuliang, baoyue);
    // bycontent is stored only when baoyue is exactly "1". Otherwise the Content key keeps
    // whatever value it had.
    if (baoyue == QStringLiteral("1")) store(keys::Content, element("bycontent"));
    store(keys::ShowScrollOrNot, element("subtitle"));
    store(keys::AgentAd, element("agentAd"));
    store(keys::MultiAgent, element("multiAgent"));
    store(keys::ShowMin, element("showMin"));
    store(keys::RecStr, element("recharge"));
    store(keys::OpenFlow, element("openFlow"));
    store(keys::Rate, element("rate"));
    store(keys::QrCodeStr, element("qrcode"));
    store(keys::ChangeFlow, element("changeFlow"));
    defaults.synchronize();

    const QString transit = element("transitAddress").value_or(QString());
    if (!transit.isEmpty()) {
        // For example, "a|b|c" writes three entries. An empty or missing transitAddress leaves any
        // existing file untouched.
        const QStringList relays = transit.split('|');
        if (!relays.isEmpty()) createTheZhongzhuanUrlsFile(relays);
    }
    return Outcome::Applied;
}
