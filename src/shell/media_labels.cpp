/*
 * Builds short display labels from a season and episode number, or from a duration and a file
 * extension.
 */
#include "media_labels.h"

namespace medialabels {

QString episodeCode(qint64 season, qint64 number)
{
    const auto padded = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
    };
    QString code;
    // Each part is dropped on its own: (0, 7) gives "E07" and (12, 0) gives "S12".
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

} // namespace medialabels
