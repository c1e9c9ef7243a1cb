#pragma once
#include <QString>

namespace platform {
class UserDefaults;
}

// The number actually dialled, composed from the cleaned number, the local
// area code "bendiquhao" (in front of 4 to 8 characters) and "showNum"
// ("NO" puts the digit 9 in front). Numbers of other lengths than 3 to 30
// characters compose nothing. Both settings are read from the store given.
struct DialledNumber {
    QString callNum;  // before the prefix 9
    QString number;   // what the engine or the server receives
    bool isValid() const { return !number.isEmpty(); }

    static DialledNumber compose(const QString& cleaned, const platform::UserDefaults& settings);
    // The number line's text: the number without the prefix 9 when "showNum" is "NO".
    static QString shown(const QString& number, const platform::UserDefaults& settings);
};
