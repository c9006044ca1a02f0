#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "xtream_records.h"

// What the account answer said of the provider's panel, kept with the catalogue it came with:
// a catalogue from the cache is shown without asking for the account again.
struct CatalogProviderFacts {
    // The zone the panel reads catch-up starts in.
    std::optional<ProviderTimeZone> timeZone;
    // The most streams the account may open at once (0: no limit on many panels).
    std::optional<qint64> maxConnections;
    // When the account ends, shown in the settings as for a catalogue just loaded.
    std::optional<QDateTime> expiresAt;

    static CatalogProviderFacts of(const XtreamAccountInfo &account)
    {
        return {account.timeZone, account.maxConnections, account.expiresAt};
    }
    // The account as far as the cache knows it (the open streams are news of the moment, and
    // not kept); nullopt when the panel said nothing.
    std::optional<XtreamAccountInfo> account() const
    {
        if (isEmpty())
            return std::nullopt;
        return XtreamAccountInfo{expiresAt, std::nullopt, maxConnections, timeZone};
    }
    bool isEmpty() const { return !timeZone && !maxConnections && !expiresAt; }
    bool operator==(const CatalogProviderFacts &) const = default;
};

// The six catalogue lists of one provider list, and what its panel said, as cached.
struct CatalogSnapshot {
    QList<XtreamCategory> liveCategories;
    QList<XtreamCategory> movieCategories;
    QList<XtreamCategory> seriesCategories;
    QList<LiveChannel> liveChannels;
    QList<VodMovie> movies;
    QList<SeriesShow> series;
    CatalogProviderFacts provider;

    bool operator==(const CatalogSnapshot &) const = default;
};

// The per-list catalogue cache: one JSON text, written with RapidJSON and read with simdjson.
namespace catalogcache {

inline constexpr int kVersion = 3;
inline constexpr qint64 kMaxAgeMs = 24LL * 60 * 60 * 1000;

// Local date and time without a zone, to the microsecond: 2026-03-01T20:15:30.123000.
QString savedAtText(const QDateTime &savedAt);

// The cache text for these lists, saved at the given local time.
void encode(const CatalogSnapshot &lists, const QDateTime &savedAt, rapidjson::StringBuffer &out);
QByteArray encode(const CatalogSnapshot &lists, const QDateTime &savedAt);

// The lists of a cache text that is valid at `now`: a JSON object of this version, saved at
// most 24 hours before `now` (any time after it counts as fresh), with at least one non-empty
// channel, movie or series list. Anything else, however broken, gives nullopt. With the lists,
// `savedAt` (when given) gets the time the text says it was written.
std::optional<CatalogSnapshot> decode(const QByteArray &utf8, const QDateTime &now,
                                      QDateTime *savedAt = nullptr);

// The two readers behind decode(), for the tests that hold one against the other: this
// program's own written form read in one pass (nullopt when the text is anything else), and
// the general reader (a document tree and the records' fromJson) that takes any text.
namespace detail {
std::optional<std::optional<CatalogSnapshot>> decodeOwnForm(const QByteArray &utf8,
                                                            const QDateTime &now);
std::optional<CatalogSnapshot> decodeGeneral(const QByteArray &utf8, const QDateTime &now,
                                             QDateTime *savedAt = nullptr);
} // namespace detail

} // namespace catalogcache

// Every element of a JSON list that is an object, read as a record, in order; anything that is
// not a list gives an empty list.
template <typename Record> QList<Record> decodeList(simdjson::dom::element value)
{
    QList<Record> records;
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS)
        return records;
    records.reserve(qsizetype(array.size()));
    for (simdjson::dom::element element : array) {
        simdjson::dom::object object;
        if (element.get(object) == simdjson::SUCCESS)
            records.append(Record::fromJson(object));
    }
    return records;
}
