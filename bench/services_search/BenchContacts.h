#pragma once
#include <QString>
#include <QStringList>

#include <vector>

// A seeded contact set: 70 % Chinese names of two or three characters
// (polyphone surnames included), 30 % Latin names, one to three numbers each.
struct BenchContact {
    int id;
    QString firstName;
    QString lastName;
    QString name;      // as shown: Chinese family name first, Latin "first last"
    QString pinyin;    // lower-case letters of the name's main readings / letters
    QString initials;  // first letter of each syllable or word
    QStringList phones;
};

std::vector<BenchContact> makeBenchContacts(int count, unsigned seed = 20260312);
QString keypadDigits(const QString& letters);
