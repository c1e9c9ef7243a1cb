#include "services/db/IndexCodes.h"

QChar IndexCodes::keypadDigit(QChar letter) {
    static const char kKeys[] = "22233344455566677778889999";
    const char16_t u = letter.unicode();
    if (u >= u'a' && u <= u'z') return QLatin1Char(kKeys[u - u'a']);
    if (u >= u'A' && u <= u'Z') return QLatin1Char(kKeys[u - u'A']);
    return {};
}

IndexCodes IndexCodes::of(const QString& displayName, const std::function<QString(QChar)>& readingDigits) {
    IndexCodes codes;
    for (qsizetype i = 0; i < displayName.size(); ++i) {
        const QChar c = displayName[i];
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            codes.full += c;
            codes.initials += c;
        } else if (QChar digit = keypadDigit(c); !digit.isNull()) {
            codes.full += digit;
            codes.initials += digit;
        } else {
            const QString digits = readingDigits(c);
            if (!digits.isEmpty()) {
                codes.full += digits;
                codes.initials += digits.front();
            }
        }
        if (i + 1 < displayName.size()) {
            codes.full += QLatin1Char('#');
            codes.initials += QLatin1Char('#');
        }
    }
    return codes;
}

QString IndexCodes::withoutSeparators(const QString& code) {
    QString plain = code;
    plain.remove(QLatin1Char('#'));
    return plain;
}
