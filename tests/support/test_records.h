#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "xtream_records.h"

// The catalogue and guide records the tests put in a shell or hand to a reader. A field that is
// not given keeps the record's own default, so a test states only what it is about.
namespace testrecords {

inline LiveChannel channel(qint64 id, std::optional<QString> name = {},
                           std::optional<QString> categoryId = {})
{
    LiveChannel c;
    c.id = id;
    if (name)
        c.name = *name;
    if (categoryId)
        c.categoryId = *categoryId;
    return c;
}

inline LiveChannel withGuideId(LiveChannel channel, const QString &epgChannelId)
{
    channel.epgChannelId = epgChannelId;
    return channel;
}

// A channel whose past programmes the provider keeps for `days` days.
inline LiveChannel withArchive(LiveChannel channel, qint64 days,
                               const QString &catchup = QStringLiteral("xtream"))
{
    channel.catchup = catchup;
    channel.archiveDays = days;
    return channel;
}

// "Canale 1".."Canale n", in category "1" when odd and "2" when even.
inline QList<LiveChannel> numberedChannels(int count)
{
    QList<LiveChannel> channels;
    for (int i = 1; i <= count; ++i)
        channels << channel(i, QStringLiteral("Canale %1").arg(i), QString::number(2 - i % 2));
    return channels;
}

inline VodMovie movie(qint64 id, std::optional<QString> name = {},
                      std::optional<QString> containerExtension = {},
                      std::optional<QString> categoryId = {})
{
    VodMovie m;
    m.id = id;
    if (name)
        m.name = *name;
    if (containerExtension)
        m.containerExtension = *containerExtension;
    if (categoryId)
        m.categoryId = *categoryId;
    return m;
}

// "Film 1".."Film n", all "mkv".
inline QList<VodMovie> numberedMovies(int count)
{
    QList<VodMovie> movies;
    for (int i = 1; i <= count; ++i)
        movies << movie(i, QStringLiteral("Film %1").arg(i), QStringLiteral("mkv"));
    return movies;
}

inline SeriesShow show(qint64 id, std::optional<QString> name = {},
                       std::optional<QString> year = {})
{
    SeriesShow s;
    s.id = id;
    if (name)
        s.name = *name;
    if (year)
        s.year = *year;
    return s;
}

// "Serie 1".."Serie n".
inline QList<SeriesShow> numberedSeries(int count)
{
    QList<SeriesShow> series;
    for (int i = 1; i <= count; ++i)
        series << show(i, QStringLiteral("Serie %1").arg(i));
    return series;
}

// A missing time is none, as a guide without one gives it.
inline EpgProgramme programme(const QString &title, std::optional<QDateTime> start,
                              std::optional<QDateTime> end, const QString &description = {})
{
    return {title, description, std::move(start), std::move(end)};
}

} // namespace testrecords
