#pragma once
#include <QString>

namespace services {

// Stored settings and reply fields that count as numbers are read the way the
// phone platform reads a text as an integer: leading blanks are skipped, an
// optional sign and the digits up to the first other character count
// ("01" and "1abc" read as 1), and a text without leading digits reads as 0.
// Values beyond the range of int stop at its bounds.
class IntegerText {
public:
    static int intValue(const QString& text);
};

}  // namespace services
