#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {

// One address-book person. Record ids are given by the address book, are
// never reused and only grow.
struct Person {
    std::int32_t recordId = 0;
    QString firstName;
    QString lastName;
    QStringList phones;  // as entered, in the person's order

    // The name as the platform shows it: Chinese names family name first
    // without a blank, others "first last".
    QString compositeName() const;
    bool operator==(const Person&) const = default;
};

}  // namespace platform
