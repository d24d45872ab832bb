#include "documents/document_texts.h"

namespace qd {

namespace {

bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

} // namespace

QString formatDateDdMmYyyy(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString exportFileNamePart(const QString& clientDisplayName)
{
    QString part;
    part.reserve(clientDisplayName.size());
    for (const QChar c : clientDisplayName) {
        if (isAsciiWordChar(c))
            part += c;
        else if (c.isSpace())
            // A tab, a line break or a no-break space is as much a blank as a
            // space, and control characters are not allowed in Windows names.
            part += QLatin1Char('_');
    }
    return part;
}

QString exportFileName(const QString& prefix, const QString& clientDisplayName, const QDate& date,
                       const QString& extension)
{
    return prefix + exportFileNamePart(clientDisplayName) + QLatin1Char('_')
           + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.') + extension;
}

} // namespace qd
