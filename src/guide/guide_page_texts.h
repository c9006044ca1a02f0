/*
 * Builds the Italian status lines from counts and error texts, without keeping state. A load moves
 * through them in order: loading, the XMLTV result, the fallback's progress and one closing text.
 */
#pragma once

#include <QString>

// The status texts of the guide page's load, in one place; error texts arrive with the password
// already masked.
namespace guidepagetexts {

inline QString n(qsizetype count)
{
    return QString::number(count);
}

inline QString loading()
{
    return QStringLiteral("Caricamento guida TV...");
}
inline QString noChannels()
{
    return QStringLiteral("Guida TV: nessun canale per la categoria selezionata.");
}
inline QString loadingXmlTv()
{
    return QStringLiteral("Guida TV: caricamento XMLTV...");
}
// For 30 of 40 channels and 900 programmes: "XMLTV: 30/40 canali, 900 programmi".
inline QString xmlTvLoaded(qsizetype mapped, qsizetype channels, qsizetype programmes)
{
    return QStringLiteral("XMLTV: ") + n(mapped) + u'/' + n(channels) +
           QStringLiteral(" canali, ") + n(programmes) + QStringLiteral(" programmi");
}
inline QString xmlTvFailed(const QString &error)
{
    return QStringLiteral("XMLTV non caricato: ") + error;
}
// `hits` counts the channels for which the short guide had programmes, so it can lag behind
// `progress`, which also counts empty answers.
inline QString fallbackProgress(qsizetype progress, qsizetype channels, qsizetype hits)
{
    return QStringLiteral("Guida TV fallback: ") + n(progress) + u'/' + n(channels) +
           QStringLiteral(" canali (") + n(hits) + QStringLiteral(" da get_short_epg)");
}
inline QString fallbackLimited(qsizetype rateLimited, const QString &error)
{
    QString text = QStringLiteral("Guida TV fallback limitato");
    // The bracket appears only once a request was turned down for its rate; other failures show
    // the error alone.
    if (rateLimited > 0)
        text += QStringLiteral(" (") + n(rateLimited) + QStringLiteral(" rate limit)");
    return text + QStringLiteral(": ") + error;
}
inline QString loaded(qsizetype total)
{
    return QStringLiteral("Guida TV caricata (") + n(total) + QStringLiteral(" programmi)");
}
// The closing text for a load that met no XMLTV error yet left the page's channels without
// programmes.
inline QString nothingMapped(qsizetype mapped, qsizetype channels)
{
    return QStringLiteral("XMLTV caricato, ma nessun programma futuro mappato (") + n(mapped) +
           u'/' + n(channels) + QStringLiteral(" canali).");
}

} // namespace guidepagetexts
