/*
 * Converts XML property lists to and from QVariant trees. Parsing is a recursive descent over a
 * QXmlStreamReader: value() chooses by element name, and dict() and array() recurse into it. Any
 * malformed part sets failed_, and then the whole document reads as an invalid QVariant rather
 * than a partial tree. Writing mirrors this: writeValue recurses on the variant's type inside a
 * plist root. Any type it does not know is written as a string.
 */
#include "platform/core/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform {
namespace {

// Recursive-descent reader over the element stream; the reader is positioned
// on the start element of the value to read.
class Reader {
public:
    explicit Reader(const QByteArray& xml) : xml_(xml) {}

    // Only the first element inside <plist> is read; the root must be named plist, or the result
    // is invalid.
    QVariant document() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) {
                if (xml_.name() != QLatin1String("plist")) return {};
                // An empty <plist/> meets its end element here, so it reads as invalid.
                if (!nextStartElement()) return {};
                QVariant v = value();
                return failed_ || xml_.hasError() ? QVariant() : v;
            }
        }
        return {};
    }

private:
    // Skips text and whitespace to the next child. It returns false at the parent's end element,
    // which is how dict() and array() find their close.
    bool nextStartElement() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            if (xml_.isEndElement()) return false;
        }
        return false;
    }

    QVariant value() {
        const auto name = xml_.name().toString();
        if (name == QLatin1String("dict")) return dict();
        if (name == QLatin1String("array")) return array();
        if (name == QLatin1String("true")) {
            // Leaves the reader on </true>, so the parent's next nextStartElement() moves on to
            // the following sibling.
            xml_.skipCurrentElement();
            return true;
        }
        if (name == QLatin1String("false")) {
            xml_.skipCurrentElement();
            return false;
        }
        // A child element inside a scalar is a reader error, which document() catches through
        // hasError().
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (name == QLatin1String("string")) return text;
        if (name == QLatin1String("integer")) {
            bool ok = false;
            // For example, " 42 " reads as 42, but "4x" sets failed_, and the document is dropped
            // even though n is returned.
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok) failed_ = true;
            return n;
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (!ok) failed_ = true;
            return d;
        }
        if (name == QLatin1String("data"))
            return QByteArray::fromBase64(text.simplified().remove(QLatin1Char(' ')).toLatin1());
        // A date that does not parse gives an invalid QDateTime but does not fail the document.
        if (name == QLatin1String("date")) return QDateTime::fromString(text.trimmed(), Qt::ISODate);
        failed_ = true;
        return {};
    }

    QVariant dict() {
        QVariantMap map;
        // Expects key/value pairs. A non-key element, or a key with no value after it, fails. For
        // a duplicate key, the later value wins.
        while (!failed_ && nextStartElement()) {
            if (xml_.name() != QLatin1String("key")) {
                failed_ = true;
                break;
            }
            const QString key = xml_.readElementText();
            if (!nextStartElement()) {
                failed_ = true;
                break;
            }
            map.insert(key, value());
        }
        return map;
    }

    QVariant array() {
        QVariantList list;
        while (!failed_ && nextStartElement()) list.append(value());
        return list;
    }

    QXmlStreamReader xml_;
    bool failed_ = false;
};

void writeValue(QXmlStreamWriter& w, const QVariant& v) {
    // A QStringList becomes an array of strings, and every integer type becomes <integer>, read
    // back as qint64.
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        w.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = v.toMap();
        // QVariantMap iterates in key order, so dict keys are written sorted.
        for (auto it = map.begin(); it != map.end(); ++it) {
            w.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(w, it.value());
        }
        w.writeEndElement();
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        w.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : v.toList()) writeValue(w, item);
        w.writeEndElement();
        break;
    }
    case QMetaType::Bool:
        w.writeEmptyElement(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        w.writeTextElement(QStringLiteral("integer"), QString::number(v.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough for a double to read back to the same value.
        w.writeTextElement(QStringLiteral("real"), QString::number(v.toDouble(), 'g', 17));
        break;
    case QMetaType::QByteArray:
        w.writeTextElement(QStringLiteral("data"), QString::fromLatin1(v.toByteArray().toBase64()));
        break;
    case QMetaType::QDateTime:
        // Dates are stored in UTC, so a local time reads back as the same instant with a UTC spec.
        w.writeTextElement(QStringLiteral("date"), v.toDateTime().toUTC().toString(Qt::ISODate));
        break;
    default:
        // An invalid QVariant is written as an empty <string/>. Other unhandled types read back as
        // QString.
        w.writeTextElement(QStringLiteral("string"), v.toString());
        break;
    }
}

}  // namespace

QVariant PropertyList::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll());
}

QVariant PropertyList::parse(const QByteArray& xml) {
    return Reader(xml).document();
}

QByteArray PropertyList::serialize(const QVariant& value) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDTD(
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(w, value);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool PropertyList::writeFileAtomically(const QString& path, const QVariant& value) {
    // Missing parent folders are created; if that fails, the open below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(serialize(value));
    // commit() moves the finished file over the target. On failure the old file stays untouched
    // and false is returned.
    return file.commit();
}

}  // namespace platform
