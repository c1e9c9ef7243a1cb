// What the Qt-side fuzz targets share: an application object, logging kept
// quiet, a private data folder, and the input as UTF-8 text.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per process: a core application, no log output, and the data folder
// moved into a temporary folder that goes when the process ends.
void prepare_qt();

QString utf8_text(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
