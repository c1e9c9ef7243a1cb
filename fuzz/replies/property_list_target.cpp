// A property list as read from the bundle or the data folder, and written
// back and read again when it parses.
#include <QByteArray>

#include "fuzz/FuzzTarget.h"
#include "fuzz/replies/QtInputs.h"
#include "platform/core/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_qt();
    const QVariant value =
        platform::PropertyList::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (value.isValid()) platform::PropertyList::parse(platform::PropertyList::serialize(value));
    return 0;
}
