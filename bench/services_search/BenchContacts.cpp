#include "BenchContacts.h"

#include <random>

namespace {

struct Syllable {
    const char* character;
    const char* pinyin;
};

// Family names, among them characters with several readings.
const Syllable kSurnames[] = {
    {"张", "zhang"}, {"王", "wang"},  {"李", "li"},    {"赵", "zhao"}, {"刘", "liu"},  {"陈", "chen"},
    {"杨", "yang"},  {"黄", "huang"}, {"吴", "wu"},    {"周", "zhou"}, {"徐", "xu"},   {"孙", "sun"},
    {"马", "ma"},    {"朱", "zhu"},   {"胡", "hu"},    {"郭", "guo"},  {"何", "he"},   {"林", "lin"},
    {"曾", "ceng"},  {"单", "dan"},   {"长", "zhang"}, {"乐", "le"},   {"解", "jie"},  {"区", "qu"},
    {"仇", "chou"},  {"查", "cha"},   {"盖", "gai"},   {"朴", "pu"},   {"行", "hang"}, {"覃", "tan"},
};
const Syllable kGiven[] = {
    {"伟", "wei"},   {"芳", "fang"},  {"娜", "na"},   {"敏", "min"},  {"静", "jing"}, {"丽", "li"},
    {"强", "qiang"}, {"磊", "lei"},   {"军", "jun"},  {"洋", "yang"}, {"勇", "yong"}, {"艳", "yan"},
    {"杰", "jie"},   {"娟", "juan"},  {"涛", "tao"},  {"明", "ming"}, {"超", "chao"}, {"秀", "xiu"},
    {"霞", "xia"},   {"平", "ping"},  {"刚", "gang"}, {"桂", "gui"},  {"华", "hua"},  {"文", "wen"},
    {"长", "chang"}, {"重", "zhong"}, {"乐", "le"},   {"朝", "chao"}, {"和", "he"},   {"少", "shao"},
};
const char* kFirstNames[] = {"James", "Mary",  "John",  "Linda", "Robert", "Susan",  "Michael", "Karen",
                             "David", "Nancy", "Peter", "Emma",  "Oliver", "Sophia", "Lucas",   "Mia"};
const char* kLastNames[] = {"Smith", "Johnson", "Brown", "Taylor", "Miller", "Wilson", "Moore", "Clark",
                            "Lewis", "Walker",  "Young", "King",   "Scott",  "Green",  "Baker", "Adams"};

}  // namespace

QString keypadDigits(const QString& letters) {
    static const char kKeys[] = "22233344455566677778889999";
    QString out;
    for (QChar c : letters) {
        const char16_t u = c.toLower().unicode();
        if (u >= u'a' && u <= u'z') out += QLatin1Char(kKeys[u - u'a']);
    }
    return out;
}

std::vector<BenchContact> makeBenchContacts(int count, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<BenchContact> contacts;
    contacts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        BenchContact c;
        c.id = i + 1;
        if (i % 10 < 7) {
            const Syllable& family = kSurnames[pick(std::size(kSurnames))];
            const int givenCount = 1 + pick(2);
            c.lastName = QString::fromUtf8(family.character);
            c.pinyin = QString::fromLatin1(family.pinyin);
            c.initials = QString(QChar(family.pinyin[0]));
            for (int g = 0; g < givenCount; ++g) {
                const Syllable& given = kGiven[pick(std::size(kGiven))];
                c.firstName += QString::fromUtf8(given.character);
                c.pinyin += QString::fromLatin1(given.pinyin);
                c.initials += QChar(given.pinyin[0]);
            }
            c.name = c.lastName + c.firstName;
        } else {
            c.firstName = QString::fromLatin1(kFirstNames[pick(std::size(kFirstNames))]);
            c.lastName = QString::fromLatin1(kLastNames[pick(std::size(kLastNames))]);
            c.name = c.firstName + QLatin1Char(' ') + c.lastName;
            c.pinyin = (c.firstName + c.lastName).toLower();
            c.initials = QString(c.firstName[0].toLower()) + c.lastName[0].toLower();
        }
        const int phoneCount = 1 + pick(3);
        for (int p = 0; p < phoneCount; ++p)
            c.phones << QStringLiteral("1%1").arg(static_cast<qulonglong>(3000000000ULL + rng() % 6999999999ULL));
        contacts.push_back(c);
    }
    return contacts;
}
