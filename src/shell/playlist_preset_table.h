#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "xtream_records.h"

// The preset lists shipped with the installation: a code (upper case) and the complete list it
// stands for. Read once, read-only. A missing or malformed file gives an empty table.
class PlaylistPresetTable {
public:
    static QString fileName() { return QStringLiteral("playlist-presets.json"); }

    // Where the program finds its table: beside it (a build folder), else in the installed data
    // folder, given relative to the program's folder ("../share/dezav-eziv"). The first that
    // exists; beside the program when neither does.
    static QString locate(const QString &programDir, const QString &installedDataDir);

    static PlaylistPresetTable load(const QString &path);
    static PlaylistPresetTable fromJson(const QByteArray &json);

    // The preset whose code equals the text trimmed and in upper case.
    std::optional<XtreamProfile> presetForCode(const QString &code) const;
    // The codes, sorted.
    QStringList codes() const;
    qsizetype size() const { return m_presets.size(); }
    bool isEmpty() const { return m_presets.isEmpty(); }

private:
    QHash<QString, XtreamProfile> m_presets;
};
