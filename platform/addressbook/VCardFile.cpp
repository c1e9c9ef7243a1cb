/*
 * Converts lists of Person to and from vCard 3.0 text. write emits one card per person with N, FN,
 * TEL and record-id lines. parse first unfolds continuation lines, then walks the lines with a
 * small in-card state and keeps a card only when it carried a positive record id. escape and
 * splitUnescaped mirror each other for backslash, semicolon, comma and newline, while carriage
 * returns are dropped on writing.
 */
#include "platform/addressbook/VCardFile.h"

#include <QStringList>

namespace platform {
namespace {

const QString kRecordIdProperty = QStringLiteral("X-BREVIN-RECORD-ID");

// Backslash, semicolon and comma get a leading backslash, a newline becomes the two characters
// backslash and n, and a carriage return vanishes; for example a;b, a line break, then c, comes
// out as a\;b\nc.
QString escape(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(',')) out += QLatin1Char('\\');
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
            continue;
        }
        if (c == QLatin1Char('\r')) continue;
        out += c;
    }
    return out;
}

// Splits at unescaped separators and removes the escapes.
QStringList splitUnescaped(const QString& value, QChar separator) {
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar c = value[i];
        // A backslash as the last character has nothing to escape and is kept as itself; an
        // escaped n or N turns back into a newline, and any other escaped character is kept
        // without its backslash.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            QChar n = value[++i];
            cur += (n == QLatin1Char('n') || n == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : n;
        } else if (c == separator) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

QString unescape(const QString& value) {
    // Splitting at NUL and joining the parts with nothing leaves only the unescaped text, which
    // drops any NUL in the value.
    return splitUnescaped(value, QChar(0)).join(QString());
}

}  // namespace

QString VCardFile::write(const QList<Person>& people) {
    QString out;
    for (const Person& p : people) {
        out += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n");
        out += QStringLiteral("N:%1;%2;;;\r\n").arg(escape(p.lastName), escape(p.firstName));
        out += QStringLiteral("FN:%1\r\n").arg(escape(p.compositeName()));
        for (const QString& phone : p.phones) out += QStringLiteral("TEL;TYPE=VOICE:%1\r\n").arg(escape(phone));
        // The id is written in decimal; parse keeps only cards whose id is above zero.
        out += QStringLiteral("%1:%2\r\n").arg(kRecordIdProperty).arg(p.recordId);
        out += QStringLiteral("END:VCARD\r\n");
    }
    return out;
}

QList<Person> VCardFile::parse(const QString& text) {
    // Unfold continuation lines first (a line break followed by a blank or tab).
    QString unfolded = text;
    // CRLF must become LF first, or the folding patterns below would never match a CRLF line
    // break.
    unfolded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unfolded.replace(QStringLiteral("\n "), QString());
    unfolded.replace(QStringLiteral("\n\t"), QString());

    QList<Person> people;
    Person current;
    bool inCard = false;
    bool hasId = false;
    for (const QString& line : unfolded.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        // Only the property name before the first ';' counts, so TEL;TYPE=VOICE reads as TEL, and
        // upper-casing makes the match case-insensitive; the value starts after the first colon,
        // so colons inside it survive.
        const QString name = line.left(colon).section(QLatin1Char(';'), 0, 0).trimmed().toUpper();
        const QString value = line.mid(colon + 1);
        if (name == QLatin1String("BEGIN") &&
            value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            // A BEGIN without a preceding END resets the card, discarding the unfinished one.
            current = Person{};
            inCard = true;
            hasId = false;
        } else if (!inCard) {
            continue;
        } else if (name == QLatin1String("END")) {
            // Cards with no valid record id are dropped here.
            if (hasId) people << current;
            inCard = false;
        } else if (name == QLatin1String("N")) {
            // N holds family;given;…, and value() gives empty text for a missing part.
            const QStringList parts = splitUnescaped(value, QLatin1Char(';'));
            current.lastName = parts.value(0);
            current.firstName = parts.value(1);
        } else if (name == QLatin1String("TEL")) {
            current.phones << unescape(value);
        } else if (name == kRecordIdProperty) {
            bool ok = false;
            // "0", "-3" or "abc" leave hasId unchanged; a later valid id line overrides an earlier
            // one.
            const int id = value.trimmed().toInt(&ok);
            if (ok && id > 0) {
                current.recordId = id;
                hasId = true;
            }
        }
    }
    return people;
}

}  // namespace platform
