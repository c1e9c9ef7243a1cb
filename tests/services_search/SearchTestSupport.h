/*
 * Shared helpers for the search tests: a polyphone list loaded once from the bundle directory, its
 * file path, UTF-8 to UTF-16 conversion, and adding a list of contacts to a SearchTree in one
 * call.
 */
#pragma once
#include "services/search/PolyphoneList.h"
#include "services/search/SearchTree.h"

#include <QString>

#include <string>
#include <vector>

// The polyphone data generated into the bundle, loaded once for all tests.
inline const search::PolyphoneList& bundlePolyphones() {
    // A function-local static, so the file is parsed once on first use and then shared by every
    // test; the result of loadFile is not checked.
    static const search::PolyphoneList list = [] {
        search::PolyphoneList l;
        l.loadFile(std::string(PHONE_BUNDLE_DIR) + "/multipy_unicode.dat");
        return l;
    }();
    return list;
}

inline QString bundlePolyphonePath() {
    return QStringLiteral(PHONE_BUNDLE_DIR "/multipy_unicode.dat");
}

inline std::u16string u16(const char* utf8) {
    return QString::fromUtf8(utf8).toStdU16String();
}

struct NamedContact {
    int id;
    const char* name;
    const char* phones;  // "number/number/" or ""
};

inline void addAll(search::SearchTree& tree, const std::vector<NamedContact>& contacts) {
    // Contacts are added in vector order, each name and phone string converted from UTF-8 through
    // u16.
    for (const auto& c : contacts) tree.addContact(c.id, u16(c.name), u16(c.phones));
}
