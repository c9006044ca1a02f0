/*
 * Builds the short texts for episodes by plain string work, with no state, so each result depends
 * on the arguments alone.
 */
#include "media_labels.h"

namespace medialabels {

QString episodeCode(qint64 season, qint64 number)
{
    // Pads with zeros to at least two digits: 3 gives "03", 12 stays "12", 123 stays "123".
    const auto padded = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
    };
    QString code;
    // Each part is left out on its own when not above 0: season 0 with number 7 gives "E07".
    if (season > 0)
        code += u'S' + padded(season);
    if (number > 0)
        code += u'E' + padded(number);
    return code.isEmpty() ? QStringLiteral("EP") : code;
}

QString episodeSubtitle(const QString &duration, const QString &containerExtension)
{
    const QString extension = containerExtension.toUpper();
    return duration.isEmpty() ? extension : duration + QStringLiteral(" · ") + extension;
}

QString episodePlayTitle(const QString &seriesName, const QString &episodeTitle)
{
    const QString series = seriesName.trimmed();
    const QString title = episodeTitle.trimmed();
    if (series.isEmpty())
        return episodeTitle;
    // The comparison uses the trimmed texts, while the joined result below keeps both as they were
    // given.
    if (title.startsWith(series, Qt::CaseInsensitive)) {
        // "Lanza - S01E02" repeats the name; "Lanzarote" only begins with the same letters.
        const bool wholeWord =
            title.size() == series.size() || !title.at(series.size()).isLetterOrNumber();
        if (wholeWord)
            return title;
    }
    return seriesName + QStringLiteral(" - ") + episodeTitle;
}

} // namespace medialabels
