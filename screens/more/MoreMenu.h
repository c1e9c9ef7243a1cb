#pragma once
#include "screens/more/MoreScreens.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class UserDefaults;
}

// The More tab's menu: three sections of rows, each a title and the
// command a tap runs. Information pages carry the page type they ask for,
// pushed screens which screen.
class MoreMenu {
public:
    enum class Command {
        InfoPage,
        Balance,
        Logout,
        Upgrade,
        Website,
        QrCard,
        Push,  // a screen of its own: password, area code, dial settings, history
    };
    struct Row {
        QString title;
        Command command;
        int pageType = 0;                                    // InfoPage only
        MoreScreens::Screen screen = MoreScreens::AreaCode;  // Push only
    };
    using Sections = QList<QList<Row>>;

    // The QR card row only with a "qrCodeStr" of at least four characters.
    static Sections rows(const platform::UserDefaults& settings);
    static QList<QStringList> titles(const Sections& sections);
};
