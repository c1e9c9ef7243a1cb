#pragma once
#include <QString>

// A number as a screen hands it on, judged before anything is recorded or
// dialled: fewer than 3 characters as handed on is no call at all (a stray
// tap); otherwise "-", "+" and blanks are removed and the rest must be 3 to
// 30 characters long.
class CallNumberCheck {
public:
    enum class Verdict { Ignored, Invalid, Dialable };
    struct Result {
        Verdict verdict;
        QString cleaned;  // Dialable only
    };

    static Result check(const QString& number);

    static constexpr int kShortest = 3;
    static constexpr int kLongest = 30;
};
