#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The few media files every playable item of the demo maps to.
enum class DemoMediaFile { LiveHls, LiveTs, MovieMp4, MovieMkv, MultiLanguageMkv };

struct DemoCategory {
    QString id;
    QString name;
};

struct DemoChannel {
    qint64 id = 0;
    QString name;
    QString categoryId;
    QString epgChannelId; // as the catalogue lists it; empty is sent as null
    QString xmltvId;      // the id of the channel in the XMLTV document
    int archiveDays = 0;  // 0: no archive
    int index = 0;        // position in the list; shifts its schedule
};

struct DemoMovie {
    qint64 id = 0;
    QString title;
    int year = 0;
    QString rating;
    QString categoryId;
    QString container;
    DemoMediaFile file = DemoMediaFile::MovieMp4;
    QString director;
    QString cast;
    QString genre;
    int minutes = 0;
    QString plot;
};

struct DemoEpisode {
    qint64 id = 0;
    int season = 0;
    int number = 0;
    QString title;
    QString container;
    DemoMediaFile file = DemoMediaFile::MovieMp4;
    int minutes = 0;
    QString plot;
};

struct DemoSeries {
    qint64 id = 0;
    QString name;
    QString categoryId;
    int year = 0;
    QString rating;
    QString genre;
    QString cast;
    QString plot;
    int minutes = 0;
    QList<DemoEpisode> episodes; // by season, then number
    int seasons = 0;
};

// One programme of a channel's endless schedule.
struct DemoProgramme {
    qint64 index = 0; // position in the channel's schedule; stable between requests
    QDateTime start;  // UTC
    QDateTime end;    // UTC
    QString title;
    QString description;
};

// The invented Italian catalogue of the demo provider and the answers built from it. Guide
// times are worked out from the present handed in, so every request agrees with the others.
class DemoCatalogue {
public:
    DemoCatalogue();

    const QList<DemoCategory> &liveCategories() const { return m_liveCategories; }
    const QList<DemoCategory> &vodCategories() const { return m_vodCategories; }
    const QList<DemoCategory> &seriesCategories() const { return m_seriesCategories; }
    const QList<DemoChannel> &channels() const { return m_channels; }
    const QList<DemoMovie> &movies() const { return m_movies; }
    const QList<DemoSeries> &series() const { return m_series; }

    const DemoChannel *channel(qint64 id) const;
    const DemoMovie *movie(qint64 id) const;
    const DemoSeries *seriesById(qint64 id) const;
    const DemoEpisode *episode(qint64 id) const;

    // player_api.php answers. `base` is the address the client reached us at (for images).
    QByteArray accountAnswer(const QString &username, const QString &base,
                             const QDateTime &now) const;
    QByteArray categoriesAnswer(const QList<DemoCategory> &categories) const;
    QByteArray liveStreamsAnswer(const QString &base, const QString &categoryId) const;
    QByteArray vodStreamsAnswer(const QString &base, const QString &categoryId) const;
    QByteArray seriesAnswer(const QString &base, const QString &categoryId) const;
    QByteArray vodInfoAnswer(const QString &base, qint64 vodId) const;
    QByteArray seriesInfoAnswer(const QString &base, qint64 seriesId) const;
    // Three finished programmes, the one on air and `limit` - 4 (at least four) to come.
    QByteArray shortEpgAnswer(qint64 streamId, int limit, const QDateTime &now) const;
    QByteArray xmltvDocument(const QString &base, const QDateTime &now) const;

    // The channel's programmes that overlap [from, to), in order.
    QList<DemoProgramme> schedule(const DemoChannel &channel, const QDateTime &from,
                                  const QDateTime &to) const;
    // The programme on air at `at`.
    DemoProgramme programmeAt(const DemoChannel &channel, const QDateTime &at) const;

private:
    DemoProgramme programme(const DemoChannel &channel, qint64 index) const;

    QList<DemoCategory> m_liveCategories;
    QList<DemoCategory> m_vodCategories;
    QList<DemoCategory> m_seriesCategories;
    QList<DemoChannel> m_channels;
    QList<DemoMovie> m_movies;
    QList<DemoSeries> m_series;
};
