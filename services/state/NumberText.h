#pragma once
#include <QString>
#include <QStringView>

// Numbers as the address book and the key pad give them ("138-0013-8000",
// "+86 138 0013 8000") carry characters no server takes. Every screen
// cleans a number through here; each names the characters it drops.
namespace services::NumberText {

inline constexpr QStringView kDashPlusBlank = u"-+ ";
inline constexpr QStringView kDashPlus = u"-+";
inline constexpr QStringView kDash = u"-";

// The number without any of the characters in `dropped`; nothing else changes.
QString cleaned(const QString& number, QStringView dropped = kDashPlusBlank);

}  // namespace services::NumberText
