#include "shell/contacts/ContactSectionKey.h"

#include "services/search/PinyinInitial.h"

#include <utility>

namespace {

// Surnames read differently as family names than their first reading says.
const std::pair<QString, QString>& surname(int i) {
    static const std::pair<QString, QString> table[] = {
        {QStringLiteral("曾"), QStringLiteral("Z")}, {QStringLiteral("解"), QStringLiteral("X")},
        {QStringLiteral("仇"), QStringLiteral("Q")}, {QStringLiteral("朴"), QStringLiteral("P")},
        {QStringLiteral("查"), QStringLiteral("Z")}, {QStringLiteral("能"), QStringLiteral("N")},
        {QStringLiteral("乐"), QStringLiteral("Y")}, {QStringLiteral("单"), QStringLiteral("S")},
    };
    return table[i];
}
constexpr int kSurnameCount = 8;

bool inInitialTable(char16_t unit) {
    return unit >= 0x4E00 && unit <= 0x9FA5;
}

}  // namespace

const QString& ContactSectionKey::sectionOrder() {
    static const QString order = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ#");
    return order;
}

QString ContactSectionKey::forName(const QString& name) {
    static const QString other = QStringLiteral("#");
    const char16_t unit = name.isEmpty() ? 0 : name.at(0).unicode();
    // Outside ASCII and the table the initial would only be the unit's low
    // byte, which can look like a letter (U+0141 "Ł" reads as "A"); such
    // names go with the other non-letters.
    if (unit >= 0x80 && !inInitialTable(unit)) return other;
    const auto initial = static_cast<unsigned char>(search::hanziPinyinInitial(unit));
    const unsigned char upper = initial & ~0x20;
    if (upper < 'A' || upper > 'Z') return other;
    for (int i = 0; i < kSurnameCount; ++i)
        if (searchResult(name, surname(i).first)) return surname(i).second;
    return QString(QChar(upper));
}

int ContactSectionKey::sectionIndex(const QString& key) {
    if (key.size() != 1) return -1;
    return static_cast<int>(sectionOrder().indexOf(key.at(0)));
}

bool ContactSectionKey::searchResult(const QString& name, const QString& text) {
    return name.startsWith(text, Qt::CaseInsensitive);
}
