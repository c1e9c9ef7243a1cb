#pragma once
#include "screens/more/MoreScreens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class UserDefaults;
}

// The More tab's menu: three sections of rows, each row its title and the
// command a tap on it runs, written side by side in one table.
class MoreMenu {
public:
    // What the tab does for its rows.
    struct Actions {
        std::function<void(int pageType)> infoPage;  // the information page of that type
        std::function<void()> balance;
        std::function<void()> logout;
        std::function<void()> upgrade;
        std::function<void()> website;
        std::function<void()> qrCard;
        std::function<void(MoreScreens::Screen)> push;  // a screen of its own
    };
    struct Row {
        QString title;
        std::function<void()> run;
    };
    using Sections = QList<QList<Row>>;

    // The QR card row only with a "qrCodeStr" of at least four characters.
    static Sections rows(const platform::UserDefaults& settings, const Actions& actions);
    static QList<QStringList> titles(const Sections& sections);
};
