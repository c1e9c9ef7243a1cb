#include "services/net/ServerNotice.h"

#include <QXmlStreamReader>

namespace {
// The element text as an XML reader gives it: each entity decoded once
// ("&amp;" is "&", "&amp;amp;" is "&amp;"). A text that is not well-formed
// XML (a bare "&") is taken as it is.
QString xmlText(const QString& raw) {
    QXmlStreamReader reader(QStringLiteral("<t>") + raw + QStringLiteral("</t>"));
    if (!reader.readNextStartElement()) return raw;
    const QString text = reader.readElementText();
    return reader.hasError() ? raw : text;
}
}  // namespace

QString ServerNotice::NSScanner(const QString& text) {
    static const QString marker = QStringLiteral("\\n");
    if (text.trimmed().isEmpty()) return text;
    QString working = text;
    qsizetype position = 0;
    while (true) {
        const qsizetype start = text.indexOf(marker, position);
        if (start < 0) break;
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        working.remove(text.mid(start, end - start));
        position = end;
    }
    return working;
}

bool ServerNotice::offersUpdate(const QString& reply) {
    return reply.contains(QLatin1String("<code>0</code>"));
}

std::optional<QString> ServerNotice::updateLink(const QString& reply) {
    if (!offersUpdate(reply)) return std::nullopt;
    const qsizetype open = reply.indexOf(QLatin1String("<url>"));
    if (open < 0) return std::nullopt;
    const qsizetype from = open + 5;
    const qsizetype close = reply.indexOf(QLatin1String("</url>"), from);
    if (close < 0) return std::nullopt;
    return xmlText(reply.mid(from, close - from));
}

bool ServerNotice::isUpdateHour(int hour) {
    return hour == 8 || hour == 9 || hour == 15 || hour == 16 || hour == 20 || hour == 21;
}

bool ServerNotice::isNoticeHour(int hour) {
    return hour == 7 || hour == 8 || hour == 13 || hour == 21 || hour == 22;
}
