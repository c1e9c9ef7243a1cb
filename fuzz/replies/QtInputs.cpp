#include "fuzz/replies/QtInputs.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtGlobal>

#include "platform/core/Paths.h"

namespace fuzz {

namespace {
void no_output(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void prepare_qt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static QTemporaryDir data;
    static const bool ready = [] {
        qInstallMessageHandler(&no_output);
        platform::Paths::setDataDir(data.path());
        return true;
    }();
    (void)app;
    (void)ready;
}

QString utf8_text(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace fuzz
