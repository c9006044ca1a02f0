#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

#include "xtream_records.h"

// The preset lists shipped with the installation: a code (upper case) and the complete list it
// stands for. Read once, read-only. A missing or malformed file gives an empty table.
class PlaylistPresetTable {
public:
    static QString fileName() { return QStringLiteral("playlist-presets.json"); }

    static PlaylistPresetTable load(const QString &path);
    static PlaylistPresetTable fromJson(const QByteArray &json);

    // The preset whose code equals the text trimmed and in upper case.
    std::optional<XtreamProfile> presetForCode(const QString &code) const;
    qsizetype size() const { return m_presets.size(); }
    bool isEmpty() const { return m_presets.isEmpty(); }

private:
    QHash<QString, XtreamProfile> m_presets;
};
