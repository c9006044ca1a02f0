/*
 * Turns raw player numbers and track lists into the text, slider bounds and menu entries of the
 * player's controls. The functions are static and keep no state, so each result follows from the
 * arguments alone. timeText builds on formatDuration and sliderValue on sliderMaximum.
 * uniqueEntries and currentEntryIndex both compare through entryKey, so a change to the key alters
 * both which entries are dropped and which index is found.
 */
#include "player_controls.h"

#include <QSet>

#include <algorithm>
#include <cmath>

#include "media_player.h"

QString PlayerControls::formatDuration(double milliseconds)
{
    // NaN, infinities and negative times count as 0, and part seconds are cut off. For 3,725,900
    // ms the total is 3725 s: 1 hour, 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds, giving
    // "1:02:05".
    const qint64 total =
        std::isfinite(milliseconds) && milliseconds > 0 ? qint64(milliseconds) / 1000 : 0;
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 - hours * 60;
    const qint64 seconds = total - (total / 60) * 60;
    const QString ms = QStringLiteral("%1:%2")
                           .arg(minutes, 2, 10, QLatin1Char('0'))
                           .arg(seconds, 2, 10, QLatin1Char('0'));
    return hours < 1 ? ms : QString::number(hours) + u':' + ms;
}

QString PlayerControls::timeText(double positionMs, double durationMs)
{
    return formatDuration(positionMs) + QStringLiteral(" / ") + formatDuration(durationMs);
}

bool PlayerControls::seekEnabled(double durationMs)
{
    return durationMs >= 1;
}

double PlayerControls::sliderMaximum(double durationMs)
{
    const double whole = std::isfinite(durationMs) ? std::floor(durationMs) : 0;
    // Never below 1, even for an unknown length, so the range is not empty and the clamp in
    // sliderValue gets its bounds in order.
    return whole <= 0 ? 1 : whole;
}

double PlayerControls::sliderValue(double positionMs, double durationMs)
{
    const double whole = std::isfinite(positionMs) ? std::floor(positionMs) : 0;
    return std::clamp(whole, 0.0, sliderMaximum(durationMs));
}

double PlayerControls::volumeValue(double volume)
{
    return std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : 0.0;
}

QString PlayerControls::volumeIcon(double volume)
{
    return volume == 0 ? QStringLiteral("volume_off") : QStringLiteral("volume_up");
}

bool PlayerControls::wideControls(double width)
{
    return width >= 760;
}

QVariantList PlayerControls::audioMenuTracks(const QVariantList &tracks)
{
    // Order matters: currentEntryIndex falls back to 0, so an unknown current track lands on the
    // automatic entry here, but on "none" in the subtitle menu.
    return QVariantList{QVariant::fromValue(MediaTrack::automatic()),
                        QVariant::fromValue(MediaTrack::none())} +
           tracks;
}

QVariantList PlayerControls::subtitleMenuTracks(const QVariantList &tracks)
{
    return QVariantList{QVariant::fromValue(MediaTrack::none()),
                        QVariant::fromValue(MediaTrack::automatic())} +
           tracks;
}

QVariantList PlayerControls::speedRates()
{
    return {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
}

QString PlayerControls::speedLabel(double rate)
{
    // The shortest decimal form, keeping ".0" on whole numbers: 0.5x, 1.0x, 1.25x.
    QString text = QString::number(rate, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text + u'x';
}

QString PlayerControls::entryKey(const QVariant &entry)
{
    if (entry.canConvert<MediaTrack>() && entry.metaType() == QMetaType::fromType<MediaTrack>())
        return entry.value<MediaTrack>().id;
    if (entry.typeId() == QMetaType::QVariantMap)
        return entry.toMap().value(QStringLiteral("id")).toString();
    // Numbers share one text form, so an int 1 and a double 1.0 both give the key "1" and match.
    if (entry.typeId() == QMetaType::Double || entry.typeId() == QMetaType::Float ||
        entry.typeId() == QMetaType::Int)
        return QString::number(entry.toDouble(), 'g', 15);
    return entry.toString();
}

QVariantList PlayerControls::uniqueEntries(const QVariantList &entries)
{
    QVariantList unique;
    QSet<QString> seen;
    for (const QVariant &entry : entries) {
        const QString key = entryKey(entry);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(entry);
    }
    return unique;
}

int PlayerControls::currentEntryIndex(const QVariantList &entries, const QVariant &current)
{
    if (!current.isValid())
        return 0;
    const QString key = entryKey(current);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entryKey(entries.at(i)) == key)
            return int(i);
    }
    return 0;
}
