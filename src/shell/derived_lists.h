#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <string_view>
#include <vector>

#include "xtream_records.h"

// The lists the screens show, derived from the catalogue by category, search text and sort
// mode. The views and the remote ask for them on every key, so each one keeps what it built
// and only works again when one of its inputs changed.
namespace derivedlists {

inline constexpr qsizetype kDisplayLimit = 175;

// The search text as the filters use it: without surrounding white space, in lower case.
inline QString searchNeedle(const QString &query) { return query.trimmed().toLower(); }

// A-Z order: lower-cased names compared by UTF-16 code unit.
inline bool nameLess(const QString &a, const QString &b)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(a.utf16()), size_t(a.size())) <
           std::u16string_view(reinterpret_cast<const char16_t *>(b.utf16()), size_t(b.size()));
}

inline bool isAz(const QString &mode) { return mode == QLatin1String("az"); }

// "Tutte le categorie" for no id, the category's name, or "Categoria " and the id.
QString categoryName(const QList<XtreamCategory> &categories, const QString &id);

// The id when some category has exactly it; otherwise "" (all).
QString validCategoryId(const QList<XtreamCategory> &categories, const QString &id);

// A copy sorted by the mode ("az": by lower-cased name; anything else: unchanged). Names equal
// after lower-casing keep their order.
template <typename Record> QList<Record> sortByName(const QList<Record> &records, const QString &mode)
{
    if (!isAz(mode))
        return records;
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        keys.emplace_back(records.at(i).name.toLower(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return nameLess(a.first, b.first); });
    QList<Record> sorted;
    sorted.reserve(records.size());
    for (const auto &key : keys)
        sorted.append(records.at(key.second));
    return sorted;
}

// Category filter, search on the lower-cased name, optional A-Z sort, then the first `limit`,
// for one catalogue list. Lower-cased names and the A-Z order of the whole list are built once
// per list; a search text that only grew is looked for among the previous matches; a call with
// the same inputs as the last one returns its result without any work.
template <typename Record> class FilteredList {
public:
    QList<Record> filtered(const QList<Record> &source, const QString &categoryId,
                           const QString &needle, bool az, qsizetype limit)
    {
        const bool sameSource = m_hasSource && m_source == source;
        if (sameSource && m_source.constData() != source.constData())
            m_source = source; // equal contents: share the storage so the next check is O(1)
        if (sameSource && m_hasResult && m_resultCategory == categoryId &&
            m_resultNeedle == needle && m_resultAz == az && m_resultLimit == limit)
            return m_result;

        ++m_recomputations;
        if (!sameSource) {
            m_source = source;
            m_hasSource = true;
            m_lowerNames.clear();
            m_azOrder.clear();
            m_hasMatches = false;
        }
        updateMatches(categoryId, needle);

        QList<Record> result;
        const qsizetype count = std::min<qsizetype>(limit, qsizetype(m_matches.size()));
        if (qsizetype(m_matches.size()) == m_source.size() && !az && limit >= m_source.size()) {
            result = m_source;
        } else {
            result.reserve(count);
            if (!az) {
                for (qsizetype i = 0; i < count; ++i)
                    result.append(m_source.at(m_matches[size_t(i)]));
            } else {
                for (qint32 index : azSelection(count))
                    result.append(m_source.at(index));
            }
        }

        m_result = result;
        m_hasResult = true;
        m_resultCategory = categoryId;
        m_resultNeedle = needle;
        m_resultAz = az;
        m_resultLimit = limit;
        return result;
    }

    // How many calls had to compute something.
    int recomputations() const { return m_recomputations; }

private:
    void ensureLowerNames()
    {
        if (!m_lowerNames.isEmpty() || m_source.isEmpty())
            return;
        m_lowerNames.reserve(m_source.size());
        for (const Record &record : std::as_const(m_source))
            m_lowerNames.append(record.name.toLower());
    }

    void updateMatches(const QString &categoryId, const QString &needle)
    {
        if (m_hasMatches && m_matchCategory == categoryId && m_matchNeedle == needle)
            return;
        // A longer search text only ever narrows what the shorter one found.
        const bool narrowing = m_hasMatches && m_matchCategory == categoryId &&
                               needle.contains(m_matchNeedle);
        std::vector<qint32> matches;
        if (!needle.isEmpty())
            ensureLowerNames();
        if (narrowing) {
            for (qint32 index : m_matches)
                if (m_lowerNames.at(index).contains(needle))
                    matches.push_back(index);
        } else {
            matches.reserve(size_t(m_source.size()));
            for (qsizetype i = 0; i < m_source.size(); ++i) {
                if (!categoryId.isEmpty() && m_source.at(i).categoryId != categoryId)
                    continue;
                if (!needle.isEmpty() && !m_lowerNames.at(i).contains(needle))
                    continue;
                matches.push_back(qint32(i));
            }
        }
        m_matches = std::move(matches);
        m_matchCategory = categoryId;
        m_matchNeedle = needle;
        m_hasMatches = true;
    }

    // The first `count` matches in A-Z order; equal names keep catalogue order.
    std::vector<qint32> azSelection(qsizetype count)
    {
        ensureLowerNames();
        auto less = [this](qint32 a, qint32 b) {
            const QString &left = m_lowerNames.at(a);
            const QString &right = m_lowerNames.at(b);
            if (nameLess(left, right))
                return true;
            if (nameLess(right, left))
                return false;
            return a < b;
        };
        std::vector<qint32> selection;
        if (m_matches.size() * 8 < size_t(m_source.size())) {
            // Few matches: sorting them is cheaper than walking the whole list's order.
            selection = m_matches;
            std::partial_sort(selection.begin(), selection.begin() + count, selection.end(), less);
            selection.resize(size_t(count));
            return selection;
        }
        if (m_azOrder.empty()) {
            m_azOrder.resize(size_t(m_source.size()));
            for (qint32 i = 0; i < qint32(m_source.size()); ++i)
                m_azOrder[size_t(i)] = i;
            std::sort(m_azOrder.begin(), m_azOrder.end(), less);
        }
        std::vector<bool> matched(size_t(m_source.size()), false);
        for (qint32 index : m_matches)
            matched[size_t(index)] = true;
        selection.reserve(size_t(count));
        for (qint32 index : m_azOrder) {
            if (qsizetype(selection.size()) == count)
                break;
            if (matched[size_t(index)])
                selection.push_back(index);
        }
        return selection;
    }

    QList<Record> m_source;
    bool m_hasSource = false;
    QList<QString> m_lowerNames;
    std::vector<qint32> m_azOrder;

    bool m_hasMatches = false;
    QString m_matchCategory;
    QString m_matchNeedle;
    std::vector<qint32> m_matches; // every match, catalogue order, before the limit

    bool m_hasResult = false;
    QString m_resultCategory;
    QString m_resultNeedle;
    bool m_resultAz = false;
    qsizetype m_resultLimit = 0;
    QList<Record> m_result;

    int m_recomputations = 0;
};

// The records of one category (all of them for ""), no search, no limit.
template <typename Record> class CategoryList {
public:
    QList<Record> filtered(const QList<Record> &source, const QString &categoryId)
    {
        if (m_hasResult && m_source == source && m_categoryId == categoryId) {
            m_source = source;
            return m_result;
        }
        ++m_recomputations;
        m_source = source;
        m_categoryId = categoryId;
        m_hasResult = true;
        if (categoryId.isEmpty()) {
            m_result = source;
        } else {
            QList<Record> result;
            for (const Record &record : source)
                if (record.categoryId == categoryId)
                    result.append(record);
            m_result = result;
        }
        return m_result;
    }
    int recomputations() const { return m_recomputations; }

private:
    QList<Record> m_source;
    QString m_categoryId;
    bool m_hasResult = false;
    QList<Record> m_result;
    int m_recomputations = 0;
};

// The movies whose id is in a set, in catalogue order.
class MarkedMovies {
public:
    QList<VodMovie> filtered(const QList<VodMovie> &movies, const QList<qint64> &ids)
    {
        if (m_hasResult && m_movies == movies && m_ids == ids) {
            m_movies = movies;
            m_ids = ids;
            return m_result;
        }
        ++m_recomputations;
        m_movies = movies;
        m_ids = ids;
        m_hasResult = true;
        QList<VodMovie> result;
        if (!ids.isEmpty()) {
            const QSet<qint64> wanted(ids.cbegin(), ids.cend());
            for (const VodMovie &movie : movies)
                if (wanted.contains(movie.id))
                    result.append(movie);
        }
        m_result = result;
        return m_result;
    }
    int recomputations() const { return m_recomputations; }

private:
    QList<VodMovie> m_movies;
    QList<qint64> m_ids;
    bool m_hasResult = false;
    QList<VodMovie> m_result;
    int m_recomputations = 0;
};

} // namespace derivedlists

// Everything the shell keeps between two requests for a derived list.
class DerivedListCache {
public:
    derivedlists::FilteredList<LiveChannel> live;
    derivedlists::FilteredList<VodMovie> movies;
    derivedlists::FilteredList<SeriesShow> series;
    derivedlists::CategoryList<LiveChannel> epg;
    derivedlists::MarkedMovies favorites;
    derivedlists::MarkedMovies watchLater;
};
