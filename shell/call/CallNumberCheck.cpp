#include "shell/call/CallNumberCheck.h"

#include "services/state/NumberText.h"

CallNumberCheck::Result CallNumberCheck::check(const QString& number) {
    if (number.isNull() || number.size() < kShortest) return {Verdict::Ignored, {}};
    const QString cleaned = services::NumberText::cleaned(number);
    if (cleaned.size() < kShortest || cleaned.size() > kLongest) return {Verdict::Invalid, {}};
    return {Verdict::Dialable, cleaned};
}
