#include "shell/app/ViewController.h"

#include "platform/core/Paths.h"
#include "platform/ui/Screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
QPointer<ViewController> g_shared;

// A tab's screen until the real one is built.
platform::ui::ViewControllerBase* tabScreen(const QString& title, const QString& image, QObject* parent) {
    auto* screen = new platform::ui::ViewControllerBase(parent);
    screen->tabBarItem().title = title;
    screen->tabBarItem().imagePath = platform::Paths::pathForResource(image, "png");
    auto* label = new QLabel(title, screen->view());
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("font-size: 20px; color: #555;");
    auto* layout = new QVBoxLayout(screen->view());
    layout->addWidget(label);
    return screen;
}
}  // namespace

ViewController::ViewController(QObject* parent) : platform::ui::ViewControllerBase(parent) {
    g_shared = this;
}

ViewController::~ViewController() = default;

ViewController* ViewController::sharedInstance() {
    return g_shared.data();
}

void ViewController::loadView() {
    tabs_ = new platform::ui::TabBarController(this);
    tabs_->setParentViewController(this);
    tabs_->setViewControllers({tabScreen(QStringLiteral("拨号"), "keyboard", tabs_),
                               tabScreen(QStringLiteral("更多"), "more", tabs_)});
    QWidget* page = tabs_->view();
    page->resize(platform::ui::Screen::width, platform::ui::Screen::height);
    setView(page);
}

void ViewController::forwardAppearance(bool appearing, bool begin, bool animated) {
    if (!tabs_) return;
    if (begin) tabs_->beginAppearance(appearing, animated);
    else tabs_->endAppearance(appearing, animated);
}
