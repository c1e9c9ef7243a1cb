#include "services/state/NumberText.h"

namespace services::NumberText {

QString cleaned(const QString& number, QStringView dropped) {
    QString result;
    result.reserve(number.size());
    for (QChar c : number)
        if (!dropped.contains(c)) result += c;
    return result;
}

}  // namespace services::NumberText
