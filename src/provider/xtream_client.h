#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

#include "xmltv_guide_selector.h"
#include "xtream_records.h"

// What a client needs from its surroundings. Tests shorten the time-outs with a scale (the
// messages keep naming the nominal time-out) and may hand in their own network stack.
struct XtreamClientEnvironment {
    std::function<std::unique_ptr<QNetworkAccessManager>()> networkFactory;
    double timeoutScale = 1.0;
    // The present for the guide window and the replay rule; the local clock when unset.
    std::function<QDateTime()> clock;
    // Where the guide loader's "[vorni:epg] " lines go; standard output when unset.
    std::function<void(const QString &)> epgLog;
    // The largest answer taken, in bytes: a broken or hostile server could otherwise fill the
    // memory. The XMLTV guide has its own, larger limit.
    qint64 maxAnswerBytes = qint64(1) << 30;
    qint64 maxGuideBytes = qint64(2) << 30;
    // Where each list's XMLTV guide is kept between loads ("" keeps none), and for how long a
    // kept guide is used before the provider is asked again (with its validators).
    QString guideFolder;
    std::chrono::seconds guideRefreshInterval{3600};
};

class XmlTvLoadStop;

// How one XMLTV load goes about it.
struct XmlTvLoadOptions {
    // Ask the provider for the whole guide, whatever the kept one's age (a refresh the user
    // asked for, another list).
    bool refetch = false;
    // Stopping it abandons the load: the request is aborted and XmlTvAbandoned is thrown.
    std::shared_ptr<XmlTvLoadStop> stop;
};

// Thrown by a load its caller abandoned.
class XmlTvAbandoned : public std::exception {
public:
    const char *what() const noexcept override { return "xmltv load abandoned"; }
};

// A parsed JSON answer. The parser owns the memory the root points into.
class JsonDocument {
public:
    JsonDocument() = default;
    JsonDocument(std::unique_ptr<simdjson::dom::parser> parser, simdjson::dom::element root)
        : m_parser(std::move(parser)), m_root(root)
    {
    }
    simdjson::dom::element root() const { return m_root; }

private:
    std::unique_ptr<simdjson::dom::parser> m_parser;
    simdjson::dom::element m_root;
};

using QueryItems = QList<QPair<QString, QString>>;

// Talks to one provider's player interface. Made anew for every operation from the profile in
// use; holds nothing but the profile and its own network stack.
class XtreamClient {
public:
    explicit XtreamClient(XtreamProfile profile, XtreamClientEnvironment environment = {});
    ~XtreamClient();

    XtreamClient(const XtreamClient &) = delete;
    XtreamClient &operator=(const XtreamClient &) = delete;

    const XtreamProfile &profile() const { return m_profile; }

    QUrl apiUri(const QString &action, const QueryItems &extra = {}) const;

    // The request headers of every provider request, in the order they are sent.
    QList<QPair<QByteArray, QByteArray>> headers() const;
    static QByteArray userAgent();

    QCoro::Task<JsonDocument> getJson(QString label, QUrl address, std::chrono::seconds timeout);
    QCoro::Task<QString> getText(QUrl address);
    // The raw answer body with its Content-Type, for readers that decode it themselves. A body
    // over `maxBytes` (the environment's maxAnswerBytes when unset) is refused.
    struct RawBody {
        QByteArray bytes;
        QByteArray contentType;
    };
    QCoro::Task<RawBody> getBytes(QString label, QUrl address, std::chrono::seconds timeout,
                                  std::optional<qint64> maxBytes = std::nullopt);

    // The body as it arrived, in pieces, with its Content-Type: large answers are handed to a
    // worker thread without ever being copied into one block on the caller's thread.
    struct RawChunks {
        QList<QByteArray> chunks;
        QByteArray contentType;
    };
    QCoro::Task<RawChunks> getChunks(QString label, QUrl address, std::chrono::seconds timeout,
                                     std::optional<qint64> maxBytes = std::nullopt);

    static QList<simdjson::dom::object> asList(simdjson::dom::element answer, std::string_view key);

    QCoro::Task<QList<XtreamCategory>> liveCategories();
    QCoro::Task<QList<XtreamCategory>> vodCategories();
    QCoro::Task<QList<XtreamCategory>> seriesCategories();
    QCoro::Task<QList<LiveChannel>> liveStreams();
    QCoro::Task<QList<VodMovie>> vodStreams();
    QCoro::Task<QList<SeriesShow>> seriesStreams();
    QCoro::Task<XtreamAccountInfo> accountInfo();

    // ---- Details ----
    QCoro::Task<SeriesDetailData> seriesDetail(SeriesShow show);
    QCoro::Task<QString> vodDescription(VodMovie movie);
    // The readers of the two answers, apart from the transport.
    static SeriesDetailData readSeriesDetail(simdjson::dom::element answer);
    static QString readVodDescription(simdjson::dom::element answer);

    // ---- Stream and catch-up addresses ----
    QString liveUrl(const LiveChannel &channel) const;
    QString vodUrl(const VodMovie &movie) const;
    QString episodeUrl(const SeriesEpisode &episode) const;
    // None when the programme cannot be replayed now. Panels read the start in their own zone:
    // `providerZone` when it is valid, else the start's own zone (local or UTC) as it stands.
    std::optional<QString> catchupUrl(const LiveChannel &channel, const EpgProgramme &programme,
                                      const QTimeZone &providerZone = QTimeZone()) const;
    // "YYYY-MM-DD:hh-mm" from the fields of the time in its own zone (local or UTC).
    static QString formatXtreamCatchupStart(const QDateTime &time);
    // The same for the instant as the clocks of `zone` show it; an invalid zone changes nothing.
    static QString formatXtreamCatchupStart(const QDateTime &time, const QTimeZone &zone);
    // Whether a past programme is still in the channel's archive at `now`; no channel, no replay.
    static bool canReplayProgramme(const LiveChannel *channel, const EpgProgramme &programme,
                                   const QDateTime &now);
    // The present, from the environment's clock.
    QDateTime now() const;

    // ---- Short guide ----
    // Throws XtreamException, also for a time stamp outside the range of a date-time.
    QCoro::Task<QList<EpgProgramme>> shortEpg(LiveChannel channel, qint64 limit);
    static QList<EpgProgramme> readShortEpg(simdjson::dom::element answer);

    // ---- XMLTV guide ----
    // Downloads the whole guide and returns, per matched stream id, the programmes around now
    // (at most `limit` each, sorted by start). The parse runs on a worker thread; the result
    // is delivered on the caller's thread.
    // With a guide folder, the guide kept for this list is read while it is younger than the
    // refresh interval; an older one is asked for again with its validators (a 304 keeps it).
    // A fetched guide is parsed as it arrives and kept.
    QCoro::Task<QMap<qint64, QList<EpgProgramme>>>
    xmlTvEpgForChannels(QList<LiveChannel> channels, qsizetype limit,
                        XmlTvLoadOptions options = {});
    // Removes the guide kept for a list.
    static void removeKeptGuide(const QString &guideFolder, const QString &listId);
    QUrl xmlTvUri() const;
    // Lower case, bracketed and |bar| tags removed, then everything but a-z and 0-9 removed.
    static QString normalizeGuideName(const QString &name);
    // Normalised display name to guide channel id, for names only one guide channel carries.
    static QHash<QString, QString> buildUniqueNameIndex(const XmlTvChannelNames &channelNames);
    // The guide channel id for a catalogue channel: its guide id, its stream id, or its unique
    // normalised name; "" when none matches.
    static QString resolveXmlTvKey(const LiveChannel &channel,
                                   const XmlTvChannelNames &channelNames,
                                   const QHash<QString, QString> &uniqueNameIndex);

    // The error message forms.
    static QString timeoutMessage(const QString &label, std::chrono::seconds timeout,
                                  const QUrl &address);
    QString networkErrorMessage(const QString &label, const QString &error) const;
    static QString httpStatusMessage(const QString &label, int status, const QUrl &address);
    static QString tooLargeMessage(const QString &label, qint64 limit, const QUrl &address);
    // `body` is the start of the answer; the password is masked in it before it is cut.
    static QString invalidJsonMessage(const QString &label, const QString &body,
                                      const QString &password = QString());

    // Reads a list answer into records; exposed so the benchmarks measure the same path.
    template <typename Record>
    static QList<Record> readList(simdjson::dom::element answer, std::string_view key);

private:
    struct GuideTransfer {
        int status = 0;
        QByteArray etag;
        QByteArray lastModified;
    };
    // Streams the guide's body into `pipe` while `worker` reads it; returns once the worker is
    // done. Throws the transfer's errors; a 304 or other status comes back in the result when
    // the transfer itself went well.
    QCoro::Task<GuideTransfer> streamGuide(QUrl address,
                                           QList<QPair<QByteArray, QByteArray>> conditions,
                                           std::shared_ptr<class XmlTvChunkPipe> pipe,
                                           std::shared_ptr<XmlTvLoadStop> stop,
                                           QFuture<void> worker);
    // The answer to `request` once its headers are in, redirects followed; throws the refusal,
    // the time-out or the lost reply.
    QCoro::Task<QNetworkReply *> send(QString label, std::chrono::seconds timeout,
                                      QNetworkRequest request, QDeadlineTimer deadline,
                                      std::function<void(QNetworkReply *)> onReply = {});
    std::chrono::milliseconds scaled(std::chrono::seconds timeout) const;
    static std::chrono::milliseconds left(const QDeadlineTimer &deadline);
    // Waits until the reply ends, at most until the deadline. One that does not is dropped (its
    // late answer is of no use to anyone, and dropping it frees the connection) and the
    // time-out is thrown.
    QCoro::Task<> awaitAnswer(QPointer<QNetworkReply> reply, QString label,
                              std::chrono::seconds timeout, QUrl address,
                              QDeadlineTimer deadline) const;
    // What every answer that came in is checked for: its size, a transfer that failed, and its
    // status (a redirect the stack could not follow still reports its own). A conditional
    // request takes a 304 as its answer.
    void throwIfFailed(QNetworkReply *reply, const QString &label, const QUrl &address,
                       bool tooLarge, qint64 limit, bool notModifiedIsAnswer = false) const;
    void logEpg(const QString &line) const;
    QString encodedCredentialsPath(const QString &kind) const;
    QCoro::Task<QList<XtreamCategory>> categories(QString action);
    template <typename Record>
    QCoro::Task<QList<Record>> streams(QString action, std::string_view key,
                                       std::chrono::seconds timeout);

    XtreamProfile m_profile;
    XtreamClientEnvironment m_environment;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// Parses a JSON answer already decoded to UTF-8; throws XtreamException with the
// invalid-JSON form on failure, the profile's `password` masked in the body it quotes.
JsonDocument parseJsonAnswer(const QString &label, QByteArray utf8,
                             const QString &password = QString());
