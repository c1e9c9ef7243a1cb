#pragma once
#include <QString>

#include <cstdint>

// One match of the contact index. The lookups fill only name and phone.
struct Contact {
    QString code;
    QString syllable;
    std::int32_t recordId = 0;
    std::int32_t div = 0;
    QString source;
    QString name;
    QString phone;
};
