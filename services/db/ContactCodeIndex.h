#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The contact index's rows held in memory, so that a keystroke's lookup
// reads no disk: per record id its codes (searched for a contained text)
// and the rows' sources (looked up by an equal text). Filled from the table
// once and then kept in step with every change the database's owner makes.
class ContactCodeIndex {
public:
    void clear();
    // Rows are given in the table's row order.
    void addRow(std::int32_t recordId, const QString& code, const QString& source);
    void removeRecord(std::int32_t recordId);

    // Record ids, ascending and each once, with a code that contains the
    // text; ASCII letters compare without case, as the table's LIKE does.
    std::vector<std::int32_t> containing(const QString& text) const;
    // One record id per row whose source is exactly the text, in row order.
    QList<std::int32_t> withSource(const QString& text) const { return bySource_.value(text); }

private:
    struct Code {
        std::int32_t recordId;
        std::uint32_t offset;
        std::uint32_t length;
    };
    static void foldAscii(std::u16string& text);

    // Sorted by record id (then row order): the lookup's result comes out
    // in id order without a sort.
    std::vector<Code> codes_;
    std::u16string text_;  // every code, folded, one after the other
    QHash<QString, QList<std::int32_t>> bySource_;
};
