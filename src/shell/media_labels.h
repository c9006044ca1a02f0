#pragma once

#include <QString>

// Short texts the movie and series views show for a record, kept beside the models that give
// them to the views.
namespace medialabels {

// "S01E03", "E07", "S12", or "EP" when neither the season nor the number is above 0; numbers of
// three digits or more are written in full.
QString episodeCode(qint64 season, qint64 number);

// "45 min · MKV", or the upper-cased extension alone when the duration is empty.
QString episodeSubtitle(const QString &duration, const QString &containerExtension);

// What an episode is called while it plays: the series' name, " - " and the episode's title,
// unless the provider's title already begins with the name (ignoring case and surrounding
// blanks, and only as a whole word), or there is no series name.
QString episodePlayTitle(const QString &seriesName, const QString &episodeTitle);

} // namespace medialabels
