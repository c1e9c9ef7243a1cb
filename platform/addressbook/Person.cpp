#include "platform/addressbook/Person.h"

namespace platform {
namespace {
bool hasHan(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) return true;
    return false;
}
}  // namespace

QString Person::compositeName() const {
    if (firstName.isEmpty()) return lastName;
    if (lastName.isEmpty()) return firstName;
    if (hasHan(firstName) || hasHan(lastName)) return lastName + firstName;
    return firstName + QLatin1Char(' ') + lastName;
}

}  // namespace platform
