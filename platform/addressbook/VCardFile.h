#pragma once
#include "platform/addressbook/Person.h"

#include <QList>
#include <QString>

namespace platform {

// Reads and writes persons as vCard 3.0 text; the record id travels in the
// property X-BREVIN-RECORD-ID.
class VCardFile {
public:
    static QString write(const QList<Person>& people);
    static QList<Person> parse(const QString& text);
};

}  // namespace platform
