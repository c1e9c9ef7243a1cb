#include "screens/views/BarButtonFactory.h"

#include "platform/core/Paths.h"

#include <QFileInfo>
#include <QImageReader>

QString BarButtonFactory::picturePath(const QString& name) {
    if (name.isEmpty()) return {};
    if (QFileInfo(name).isFile()) return name;
    const QString bundled = platform::Paths::pathForResource(name, QStringLiteral("png"));
    return QFileInfo(bundled).isFile() ? bundled : QString();
}

QPushButton* BarButtonFactory::itemWithIcon(const QString& icon, const QString& highlighted,
                                            std::function<void()> action, QWidget* parent) {
    auto* button = new QPushButton(parent);
    const QString normal = picturePath(icon);
    const QString pressed = picturePath(highlighted);
    QString style = QStringLiteral("QPushButton { border: none; ");
    if (!normal.isEmpty()) style += QStringLiteral("border-image: url(%1); ").arg(normal);
    style += QStringLiteral("}");
    if (!pressed.isEmpty()) style += QStringLiteral(" QPushButton:pressed { border-image: url(%1); }").arg(pressed);
    button->setStyleSheet(style);
    const QSize size = normal.isEmpty() ? QSize(0, 0) : QImageReader(normal).size();
    button->setGeometry(0, 0, size.width(), size.height());
    if (action) QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QPushButton* BarButtonFactory::itemWithTitle(const QString& title, const QString&, const QString&,
                                             std::function<void()> action, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setStyleSheet(QStringLiteral("QPushButton { color: black; border: none; background: transparent; }"));
    button->setGeometry(0, 0, 50, 30);
    if (action) QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}
