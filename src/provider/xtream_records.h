#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTimeZone>

#include <exception>
#include <optional>

#include "json_fields.h"

// A saved provider list.
struct XtreamProfile {
    QString id;
    QString title;
    QString serverUrl;
    QString username;
    QString password;
    QString liveContainer = QStringLiteral("m3u8");

    static QString normalizeBaseUrl(const QString &raw);
    QString baseUrl() const { return normalizeBaseUrl(serverUrl); }
    bool isComplete() const;
    QString displayName() const;

    struct Changes {
        std::optional<QString> id;
        std::optional<QString> title;
        std::optional<QString> liveContainer;
    };
    XtreamProfile copyWith(const Changes &changes) const;

    static XtreamProfile fromJson(simdjson::dom::object object);
    void writeJson(jsonfields::Writer &writer) const;
    QByteArray toJson() const;

    bool operator==(const XtreamProfile &) const = default;
};

struct XtreamCategory {
    QString id;
    QString name = QStringLiteral("Categoria");

    static XtreamCategory fromJson(simdjson::dom::object object);
    void writeJson(jsonfields::Writer &writer) const;
    QByteArray toJson() const;

    bool operator==(const XtreamCategory &) const = default;
};

struct LiveChannel {
    qint64 id = 0;
    QString name = QStringLiteral("Channel");
    QString streamIcon;
    QString categoryId;
    QString epgChannelId;
    QString catchup; // "" none, "xtream" the provider's archive, or the provider's own mode
    qint64 archiveDays = 0;

    static QString parseCatchupMode(simdjson::dom::object object);
    // Whether the provider keeps an archive of this channel to replay past programmes from.
    bool hasCatchup() const { return !catchup.isEmpty() || archiveDays > 0; }
    static LiveChannel fromJson(simdjson::dom::object object);
    void writeJson(jsonfields::Writer &writer) const;
    QByteArray toJson() const;

    bool operator==(const LiveChannel &) const = default;
};

struct VodMovie {
    qint64 id = 0;
    QString name = QStringLiteral("Movie");
    QString streamIcon;
    QString containerExtension = QStringLiteral("mp4");
    QString rating;
    QString categoryId;

    static VodMovie fromJson(simdjson::dom::object object);
    void writeJson(jsonfields::Writer &writer) const;
    QByteArray toJson() const;

    bool operator==(const VodMovie &) const = default;
};

struct SeriesShow {
    qint64 id = 0;
    QString name = QStringLiteral("Serie");
    QString cover;
    QString rating;
    QString categoryId;
    QString year;

    static SeriesShow fromJson(simdjson::dom::object object);
    void writeJson(jsonfields::Writer &writer) const;
    QByteArray toJson() const;

    bool operator==(const SeriesShow &) const = default;
};

struct SeriesEpisode {
    qint64 id = 0;
    QString title = QStringLiteral("Episodio");
    qint64 season = 0;
    qint64 episodeNum = 0;
    QString containerExtension = QStringLiteral("mp4");
    QString duration;

    // `fallbackSeason` is the season the episode's place in the answer gives it; the episode's
    // own "season" wins when it is a whole number.
    static SeriesEpisode fromJson(simdjson::dom::object object, qint64 fallbackSeason);

    bool operator==(const SeriesEpisode &) const = default;
};

// What a series detail request gives: the plot and the episodes, sorted by season and number.
struct SeriesDetailData {
    QString plot;
    QList<SeriesEpisode> episodes;

    bool operator==(const SeriesDetailData &) const = default;
};

// The zone a provider's panel reads wall-clock times in, such as the start of a catch-up
// address: the zone the panel names, or else the offset its own clock shows from UTC.
struct ProviderTimeZone {
    QByteArray ianaId;        // empty for a fixed offset
    int utcOffsetSeconds = 0; // used when there is no id

    // Offsets no zone on Earth goes beyond.
    static constexpr int kMaxOffsetSeconds = 14 * 3600;

    QTimeZone zone() const;

    // A zone id QTimeZone knows ("Europe/Rome", "UTC"); nullopt for anything else.
    static std::optional<ProviderTimeZone> named(QStringView id);
    static std::optional<ProviderTimeZone> offset(qint64 seconds);
    // The account answer's "server_info": its "timezone" when it names a known zone; else its
    // "time_now" (the panel's wall clock, "2024-05-01 20:05:03") less its "timestamp_now"
    // (seconds since 1970), rounded to a quarter hour; else nullopt.
    static std::optional<ProviderTimeZone> fromServerInfo(simdjson::dom::object serverInfo);

    bool operator==(const ProviderTimeZone &) const = default;
};

struct XtreamAccountInfo {
    std::optional<QDateTime> expiresAt; // local time
    // The account's streams open now and the most it may open at once (0 on many panels for
    // no limit); each absent unless the answer gives a whole number of at least 0.
    std::optional<qint64> activeConnections;
    std::optional<qint64> maxConnections;
    std::optional<ProviderTimeZone> timeZone;

    static XtreamAccountInfo fromJson(simdjson::dom::element answer);

    bool operator==(const XtreamAccountInfo &) const = default;
};

// The one error type of the provider client; its text is its message.
class XtreamException : public std::exception {
public:
    explicit XtreamException(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// One `programme` element of an XMLTV guide as a streaming reader hands it over: the three
// attributes as written (an absent one is a null string) and, of the "title" and "desc"
// children, the first text that is not blank once trimmed.
struct XmlTvProgrammeElement {
    QString channel;
    QString start;
    QString stop;
    QString title;
    QString description;
};

struct EpgProgramme {
    QString title;
    QString description;
    std::optional<QDateTime> start; // local or UTC, as the reader made it
    std::optional<QDateTime> end;

    // From a short-guide entry. Throws std::out_of_range for a time stamp no date-time holds.
    static EpgProgramme fromJson(simdjson::dom::object object);
    static EpgProgramme fromXml(const XmlTvProgrammeElement &element);

    // A short-guide time: Unix seconds or milliseconds (as a number or a text) or an ISO 8601
    // text. A text without a zone is a local wall-clock time; one with a zone is marked UTC.
    // Throws std::out_of_range for a time stamp outside the range of a date-time.
    static std::optional<QDateTime> parseXtreamDate(simdjson::dom::element value);
    static std::optional<QDateTime> parseXtreamDate(QStringView text);
    // An XMLTV time: "YYYYMMDDhhmmss" with an optional "+hhmm" offset (UTC without one), else
    // ISO 8601. The result is local time, except for an ISO text with a zone (UTC).
    static std::optional<QDateTime> parseXmlTvDate(QStringView text);
    // ISO 8601 date and optional time; nullopt when the text is not one.
    static std::optional<QDateTime> parseIsoDateTime(QStringView text);
    // Panels send titles and descriptions either plain or as Base64 of UTF-8.
    static QString decodeMaybeBase64(const QString &text);
    // A provider text that may be Base64: decoded, trimmed when asked, then held to `maxChars`
    // characters (jsonfields::bounded).
    static QString decodedProviderText(std::optional<simdjson::dom::element> value,
                                       qsizetype maxChars, bool trim = false);
    // Earliest start first, programmes without a start last; equal starts keep their order.
    static void sortByStart(QList<EpgProgramme> &programmes);

    bool operator==(const EpgProgramme &) const = default;
};

Q_DECLARE_METATYPE(XtreamProfile)
Q_DECLARE_METATYPE(XtreamCategory)
Q_DECLARE_METATYPE(LiveChannel)
Q_DECLARE_METATYPE(VodMovie)
Q_DECLARE_METATYPE(SeriesShow)
Q_DECLARE_METATYPE(SeriesEpisode)
Q_DECLARE_METATYPE(EpgProgramme)
Q_DECLARE_METATYPE(SeriesDetailData)
