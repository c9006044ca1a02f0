/*
 * Builds the search page's texts from its arguments and fixed strings, keeping no state.
 */
#include "search_rules.h"

#include <QVariantMap>

QString SearchRules::caption(int total, const QString &query)
{
    return QString::number(total) + QStringLiteral(" risultati per \"") + query + u'"';
}

QVariantList SearchRules::sections()
{
    // Title and message are decoded as UTF-8, so they may hold accented letters. The kind is
    // decoded as Latin-1 and should stay a plain ASCII key.
    auto section = [](const char *title, const char *emptyText, const char *kind) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("emptyText"), QString::fromUtf8(emptyText)},
                           {QStringLiteral("kind"), QString::fromLatin1(kind)}};
    };
    return {section("Live TV", "Nessun canale trovato.", "live"),
            section("Film", "Nessun film trovato.", "movies"),
            section("Serie", "Nessuna serie trovata.", "series")};
}

QString SearchRules::movieSubtitle(const QString &containerExtension)
{
    return containerExtension.toUpper();
}
