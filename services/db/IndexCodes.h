#pragma once
#include <QString>

#include <functional>

// The two search codes of a display name: per character the keypad digits
// of its letter, digit or reading (full code) and their first digit
// (initials code), with "#" between characters.
struct IndexCodes {
    QString full;
    QString initials;

    // `readingDigits` gives a character's reading as keypad digits, or a null
    // text when it has none.
    static IndexCodes of(const QString& displayName, const std::function<QString(QChar)>& readingDigits);
    static QChar keypadDigit(QChar letter);
    static QString withoutSeparators(const QString& code);
};
