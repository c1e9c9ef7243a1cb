// A server's XML reply read into nested maps, then looked up by path.
#include "fuzz/FuzzTarget.h"
#include "fuzz/replies/QtInputs.h"
#include "services/net/XmlDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_qt();
    QString error;
    const auto dictionary = services::XmlDictionary::parse(fuzz::utf8_text(data, size), &error);
    if (!dictionary) return 0;
    services::XmlDictionary::textAt(*dictionary, {QStringLiteral("Root"), QStringLiteral("rcode")});
    services::XmlDictionary::elementAt(*dictionary, {QStringLiteral("Root")});
    for (auto it = dictionary->begin(); it != dictionary->end(); ++it)
        services::XmlDictionary::textAt(*dictionary, {it.key(), QStringLiteral("text")});
    return 0;
}
