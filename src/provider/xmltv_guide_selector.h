#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

#include "guide_time.h"
#include "xmltv_sink.h"
#include "xtream_records.h"

// Guide channel id to display name, in the order the ids first appear in the document.
class XmlTvChannelNames {
public:
    // A repeated id takes the new name and keeps its place.
    void insert(const QString &id, const QString &name);
    bool contains(const QString &id) const { return m_names.contains(id); }
    QString name(const QString &id) const { return m_names.value(id); }
    qsizetype size() const { return m_ids.size(); }
    const QStringList &ids() const { return m_ids; }

private:
    QStringList m_ids;
    QHash<QString, QString> m_names;
};

// A guide channel id as both sides are compared: trimmed and lower case.
QString normalizeGuideId(QStringView id);

// What one guide load selected, with the figures its log lines report.
struct XmlTvSelection {
    QMap<qint64, QList<EpgProgramme>> programmes; // per matched stream id
    qsizetype channelNames = 0;                   // guide channels in the document
    qsizetype mapped = 0;                         // requested channels matched to one
    qsizetype programmeCount = 0;                 // programmes in `programmes`
};

// Turns the channel and programme elements of one guide, in document order, into the
// programmes of the requested channels, whatever XML reader feeds it. A programme that cannot
// reach the result is refused at its start tag, so its texts are never read.
class XmlTvGuideSelector final : public XmlTvSink {
public:
    XmlTvGuideSelector(QList<LiveChannel> channels, qsizetype limit, QDateTime now);

    void addChannel(std::string_view id, const QString &displayName) override;
    bool beginProgramme(std::string_view channel, std::string_view start,
                        std::string_view stop) override;
    void endProgramme(const QString &title, const QString &description) override;

    // Guides list their channels first. When channels also follow the first programme and they
    // change the matching, the programmes must be read again: restartProgrammes() and feed
    // every programme once more (channels are then ignored).
    bool needsSecondPass();
    void restartProgrammes();

    XmlTvSelection finish();

    // Whether programmes with this channel attribute can reach the result; the channels must
    // all have been given before.
    bool wantsProgrammesOf(std::string_view channel);

private:
    struct Candidate {
        GuideTime start;
        GuideTime end;
        QString title;
        QString description;
    };
    struct Key {
        QString id;
        const LiveChannel *replayChannel = nullptr; // the channel of its first matched stream
        bool matched = false;                       // some stream's final match is this key
        qint64 windowStart = 0;                     // widest window start of its streams
        QList<Candidate> programmes;
    };
    struct Resolution {
        QList<QPair<qint64, QString>> keyByStream; // in request order, one entry per stream id
        QList<Key> keys;
        QHash<QByteArray, int> keyIndex; // UTF-8 of the key id to its index in keys
    };

    Resolution resolve() const;
    void adopt(Resolution resolution);
    int keyForChannel(std::string_view channel);
    qint64 windowStart(qint64 streamId) const;

    QList<LiveChannel> m_channels;
    QHash<qint64, qsizetype> m_channelByStream; // the last requested channel per stream id
    qsizetype m_limit;
    qint64 m_now;
    XmlTvChannelNames m_channelNames;

    bool m_resolved = false;
    bool m_channelsAfterProgrammes = false;
    bool m_secondPass = false;
    Resolution m_resolution;

    // Guides group programmes by channel: the last channel attribute usually repeats.
    std::string m_lastChannel;
    int m_lastKey = -1;
    std::string m_scratch;

    int m_pendingKey = -1;
    GuideTime m_pendingStart;
    GuideTime m_pendingEnd;
};

// The replay rule on instants (see XtreamClient::canReplayProgramme).
bool canReplayAt(const LiveChannel *channel, std::optional<qint64> start, std::optional<qint64> end,
                 qint64 now);
