// Shows a window with a button, clicks it from a timer and quits. With
// "leak", the click's slot and the timer's callback each lose memory of
// their own: LeakSanitizer has to report both, though Qt's (and GLib's)
// event loop is on the stack of every allocation. With "clean" nothing of
// ours is lost and the run has to pass.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>
#include <string>

namespace {

bool g_leak = false;

// Out of line, so that each shows as its own frame in the report.
[[gnu::noinline]] void loseMemoryInASlot() {
    if (g_leak) new std::string(200, 's');
}

[[gnu::noinline]] void loseMemoryInATimer() {
    if (g_leak) new std::string(200, 't');
}

}  // namespace

int main(int argc, char** argv) {
    g_leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("probe"), &window);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &window, [] { loseMemoryInASlot(); });
    window.show();
    QTimer::singleShot(0, &window, [button] {
        loseMemoryInATimer();
        button->click();
        QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    return app.exec();
}
