#include "password_mask.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

QString maskPassword(const QString &text, const QString &password)
{
    if (password.isEmpty() || text.isEmpty())
        return text;
    // As typed, percent-encoded in a path or query, and form-encoded (blank as "+").
    QStringList spellings{password};
    const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(password));
    spellings << percent;
    QString form = QString::fromLatin1(QUrl::toPercentEncoding(password, " "));
    form.replace(u' ', u'+');
    spellings << form;
    spellings << QString::fromLatin1(QUrl::toPercentEncoding(password, "!$&'()*+,;=:@/?"));
    // As a path segment of the stream addresses.
    spellings << QString::fromLatin1(QUrl::toPercentEncoding(password, "!~*'()"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("p"), password);
    spellings << query.query(QUrl::FullyEncoded).mid(2) << query.query(QUrl::PrettyDecoded).mid(2);
    // An error page may echo the value into its HTML.
    spellings << password.toHtmlEscaped();
    // Longest first, so a spelling that contains another is replaced whole.
    std::sort(spellings.begin(), spellings.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    spellings.removeDuplicates();
    QString masked = text;
    for (const QString &spelling : std::as_const(spellings)) {
        if (!spelling.isEmpty())
            masked.replace(spelling, kPasswordMask.toString());
        // Lower-case percent escapes are the same address.
        if (spelling.contains(u'%'))
            masked.replace(spelling, kPasswordMask.toString(), Qt::CaseInsensitive);
    }
    return masked;
}
