#pragma once
#include <QString>

// Which of the contacts list's 27 sections a name goes to: "A" to "Z" by the
// pinyin initial of its first character, "#" for everything else.
class ContactSectionKey {
public:
    // The section order: section i is the character at i.
    static const QString& sectionOrder();
    static constexpr int kSectionCount = 27;

    static QString forName(const QString& name);
    // The position of a key in the section order, -1 for none.
    static int sectionIndex(const QString& key);
    // True when the name begins with the text, compared without case.
    static bool searchResult(const QString& name, const QString& text);
};
