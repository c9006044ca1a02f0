#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "xtream_records.h"

// One programme as a guide view draws it: the channel's programme list and the guide page's
// grid decide the same things of it and give them to their views from one table.
struct ProgrammeEntry {
    EpgProgramme programme;
    QString title;
    QString description;
    QString timeRange;
    // "LIVE", "REC" or "".
    QString badge;
    // The first line: the badge and the time range, as each view sets them apart.
    QString heading;
    // The day the programme starts on, as the programme list heads its groups; "" elsewhere.
    QString day;
    bool live = false;
    bool replay = false;
    // Whether a tap plays it (live or from the archive).
    bool interactive = false;

    // Texts as given and no heading yet: the views trim and head differently.
    static ProgrammeEntry of(const EpgProgramme &programme, const QString &timeRange, bool live,
                             bool replay, bool interactive)
    {
        ProgrammeEntry entry;
        entry.programme = programme;
        entry.title = programme.title;
        entry.description = programme.description;
        entry.timeRange = timeRange;
        entry.live = live;
        entry.replay = replay;
        entry.interactive = interactive;
        entry.badge = live ? QStringLiteral("LIVE") : replay ? QStringLiteral("REC") : QString();
        return entry;
    }

    bool operator==(const ProgrammeEntry &) const = default;
};

// What the views get of an entry: the list's role name and the grid cell's key (none where a
// view does not show it), in the order of the list's roles.
struct ProgrammeValue {
    const char *listRole;
    const char *cellKey;
    QVariant (*value)(const ProgrammeEntry &entry);
};

inline constexpr ProgrammeValue kProgrammeValues[] = {
    {"title", "title", [](const ProgrammeEntry &e) { return QVariant(e.title); }},
    {"description", "description", [](const ProgrammeEntry &e) { return QVariant(e.description); }},
    {"timeRange", "timeRange", [](const ProgrammeEntry &e) { return QVariant(e.timeRange); }},
    {"badge", "badge", [](const ProgrammeEntry &e) { return QVariant(e.badge); }},
    {"heading", "heading", [](const ProgrammeEntry &e) { return QVariant(e.heading); }},
    {"live", "live", [](const ProgrammeEntry &e) { return QVariant(e.live); }},
    {"replayable", "replay", [](const ProgrammeEntry &e) { return QVariant(e.replay); }},
    {"interactive", "interactive", [](const ProgrammeEntry &e) { return QVariant(e.interactive); }},
    {"day", nullptr, [](const ProgrammeEntry &e) { return QVariant(e.day); }},
};

// A grid cell's map: its place and the entry's values under the cell keys.
inline QVariantMap programmeCellMap(const ProgrammeEntry &entry, double left, double width)
{
    QVariantMap map{{QStringLiteral("left"), left}, {QStringLiteral("width"), width}};
    for (const ProgrammeValue &value : kProgrammeValues)
        if (value.cellKey)
            map.insert(QLatin1String(value.cellKey), value.value(entry));
    return map;
}
