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
inline QString searchNeedle(const QString &query)
{
    return query.trimmed().toLower();
}

// The lower-cased names of one list in one buffer: one allocation instead of one per name, and
// neighbouring names next to each other in memory for the search and the sort.
class LowerNames {
public:
    template <typename Record> void build(const QList<Record> &records)
    {
        m_text.clear();
        m_offsets.clear();
        m_offsets.reserve(size_t(records.size()) + 1);
        m_offsets.push_back(0);
        qsizetype total = 0;
        for (const Record &record : records)
            total += record.name.size();
        m_text.resize(size_t(total));
        size_t used = 0;
        for (const Record &record : records) {
            const QString &name = record.name;
            const char16_t *from = reinterpret_cast<const char16_t *>(name.utf16());
            const size_t length = size_t(name.size());
            char16_t *to = m_text.data() + used;
            size_t i = 0;
            // ASCII letters the quick way (the same result as the Unicode rule); the rest of the
            // name, from its first other character, through the Unicode rule.
            for (; i < length && from[i] < 0x80; ++i)
                to[i] = from[i] >= u'A' && from[i] <= u'Z' ? char16_t(from[i] + 32) : from[i];
            if (i < length) {
                const QString lower = name.toLower();
                if (size_t(lower.size()) != length)
                    m_text.resize(m_text.size() + size_t(lower.size()) - length);
                std::copy_n(reinterpret_cast<const char16_t *>(lower.utf16()), lower.size(),
                            m_text.data() + used);
                used += size_t(lower.size());
            } else {
                used += length;
            }
            m_offsets.push_back(quint32(used));
        }
        m_text.resize(used);
    }
    bool isEmpty() const { return m_offsets.size() <= 1; }
    void clear()
    {
        m_text.clear();
        m_offsets.clear();
    }
    std::u16string_view at(qsizetype index) const
    {
        return std::u16string_view(m_text.data() + m_offsets[size_t(index)],
                                   m_offsets[size_t(index) + 1] - m_offsets[size_t(index)]);
    }
    bool contains(qsizetype index, const QString &needle) const
    {
        const std::u16string_view name = at(index);
        return QStringView(name.data(), qsizetype(name.size())).contains(needle);
    }

    // Appends the indexes of the names that hold `needle` (not empty), in list order. One
    // search through the whole buffer instead of one per name: a short needle is found in most
    // names, and the calls would cost more than the search.
    void appendMatches(const QString &needle, std::vector<qint32> &matches) const
    {
        const std::u16string_view text(m_text.data(), m_text.size());
        const std::u16string_view pattern(reinterpret_cast<const char16_t *>(needle.utf16()),
                                          size_t(needle.size()));
        size_t from = 0;
        size_t index = 0;
        for (;;) {
            const size_t hit = text.find(pattern, from);
            if (hit == std::u16string_view::npos)
                return;
            while (m_offsets[index + 1] <= hit)
                ++index;
            const size_t end = m_offsets[index + 1];
            if (hit + pattern.size() > end) {
                from = hit + 1; // runs into the next name: no match in this one
                continue;
            }
            matches.push_back(qint32(index));
            from = end;
            ++index;
        }
    }

    // The indexes in A-Z order: by code unit, equal names in list order.
    std::vector<qint32> azOrder(const std::vector<qint32> &indexes) const
    {
        // The first 16 code units packed into four integers settle most comparisons without
        // reading the names again.
        struct Key {
            quint64 prefix[4];
            qint32 index;
        };
        std::vector<Key> keys;
        keys.reserve(indexes.size());
        for (qint32 index : indexes) {
            Key key{{0, 0, 0, 0}, index};
            const std::u16string_view name = at(index);
            for (size_t i = 0; i < name.size() && i < 16; ++i)
                key.prefix[i / 4] |= quint64(name[i]) << (48 - 16 * (i % 4));
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end(), [this](const Key &a, const Key &b) {
            for (int i = 0; i < 4; ++i)
                if (a.prefix[i] != b.prefix[i])
                    return a.prefix[i] < b.prefix[i];
            const int order = at(a.index).compare(at(b.index));
            return order < 0 || (order == 0 && a.index < b.index);
        });
        std::vector<qint32> order;
        order.reserve(keys.size());
        for (const Key &key : keys)
            order.push_back(key.index);
        return order;
    }

private:
    std::vector<char16_t> m_text;
    std::vector<quint32> m_offsets;
};

inline bool isAz(const QString &mode)
{
    return mode == QLatin1String("az");
}

// "Tutte le categorie" for no id, the category's name, or "Categoria " and the id.
QString categoryName(const QList<XtreamCategory> &categories, const QString &id);

// The id when some category has exactly it; otherwise "" (all).
QString validCategoryId(const QList<XtreamCategory> &categories, const QString &id);

// A copy sorted by the mode ("az": by lower-cased name; anything else: unchanged). Names equal
// after lower-casing keep their order.
template <typename Record>
QList<Record> sortByName(const QList<Record> &records, const QString &mode)
{
    if (!isAz(mode))
        return records;
    LowerNames names;
    names.build(records);
    std::vector<qint32> all(size_t(records.size()));
    for (qint32 i = 0; i < qint32(all.size()); ++i)
        all[size_t(i)] = i;
    QList<Record> sorted;
    sorted.reserve(records.size());
    for (qint32 index : names.azOrder(all))
        sorted.append(records.at(index));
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
            // Built with the list, not on the first typed character: the user's first key
            // would otherwise wait for every name of the catalogue to be lower-cased.
            ensureLowerNames();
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
        if (m_lowerNames.isEmpty() && !m_source.isEmpty())
            m_lowerNames.build(m_source);
    }

    void updateMatches(const QString &categoryId, const QString &needle)
    {
        if (m_hasMatches && m_matchCategory == categoryId && m_matchNeedle == needle)
            return;
        // A longer search text only ever narrows what the shorter one found.
        const bool narrowing =
            m_hasMatches && m_matchCategory == categoryId && needle.contains(m_matchNeedle);
        std::vector<qint32> matches;
        if (!needle.isEmpty())
            ensureLowerNames();
        if (narrowing &&
            (!categoryId.isEmpty() || m_matches.size() * 8 < size_t(m_source.size()))) {
            for (qint32 index : m_matches)
                if (m_lowerNames.contains(index, needle))
                    matches.push_back(index);
        } else if (!needle.isEmpty() && categoryId.isEmpty()) {
            // Also for a narrowing text that still matches much of the list: whatever holds the
            // longer text held the shorter one, so the whole list gives the same matches. (In a
            // category, checking the category first leaves fewer names to search.)
            matches.reserve(narrowing ? m_matches.size() : size_t(m_source.size()));
            m_lowerNames.appendMatches(needle, matches);
        } else {
            matches.reserve(size_t(m_source.size()));
            for (qsizetype i = 0; i < m_source.size(); ++i) {
                if (!categoryId.isEmpty() && m_source.at(i).categoryId != categoryId)
                    continue;
                if (!needle.isEmpty() && !m_lowerNames.contains(i, needle))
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
        std::vector<qint32> selection;
        if (m_matches.size() * 8 < size_t(m_source.size())) {
            // Few matches: sorting them is cheaper than walking the whole list's order.
            selection = m_lowerNames.azOrder(m_matches);
            selection.resize(size_t(count));
            return selection;
        }
        if (m_azOrder.empty()) {
            std::vector<qint32> all(size_t(m_source.size()));
            for (qint32 i = 0; i < qint32(all.size()); ++i)
                all[size_t(i)] = i;
            m_azOrder = m_lowerNames.azOrder(all);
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
    LowerNames m_lowerNames;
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
