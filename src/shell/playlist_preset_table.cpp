/*
 * Finds the preset file, parses it into a table keyed by code, and looks presets up by code. The
 * path from locate goes to load, which reads the bytes, and fromJson builds the table from them.
 * Storing and looking up both trim and upper-case the code, so " abc " finds "ABC".
 */
#include "playlist_preset_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "trace.h"

QString PlaylistPresetTable::locate(const QString &programDir, const QString &installedDataDir)
{
    const QString beside = QDir(programDir).filePath(fileName());
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(QDir(programDir).filePath(installedDataDir + u'/' + fileName()));
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

QStringList PlaylistPresetTable::codes() const
{
    QStringList codes = m_presets.keys();
    // QHash keeps no order of its own, so the keys need sorting to come out the same each time.
    codes.sort();
    return codes;
}

PlaylistPresetTable PlaylistPresetTable::load(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file is an ordinary case and stays silent; only one that exists but cannot be
        // opened is logged.
        if (file.exists())
            qCWarning(lcShell) << "preset table unreadable:" << path << file.errorString();
        return {};
    }
    return fromJson(file.readAll());
}

PlaylistPresetTable PlaylistPresetTable::fromJson(const QByteArray &json)
{
    PlaylistPresetTable table;
    // The parser owns the memory behind root, presets and their elements, so it has to outlive the
    // loop.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::array presets;
    try {
        root = jsonfields::parse(parser, json);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "preset table is not JSON:" << e.what();
        return table;
    }
    if (root.at_key("presets").get(presets) != simdjson::SUCCESS) {
        qCWarning(lcShell) << "preset table has no \"presets\" list";
        return table;
    }
    int index = 0;
    for (simdjson::dom::element element : presets) {
        simdjson::dom::object object;
        const QString code = element.get(object) == simdjson::SUCCESS
                                 ? jsonfields::text(object, {"code"}, QString()).trimmed().toUpper()
                                 : QString();
        if (code.isEmpty()) {
            // Only the position: an entry may carry a password.
            qCWarning(lcShell) << "preset table entry" << index << "has no code; skipped";
        } else {
            XtreamProfile preset = XtreamProfile::fromJson(object);
            preset.id.clear();
            if (preset.title.isEmpty())
                preset.title = code;
            // Of two entries with the same code, the later one wins.
            table.m_presets.insert(code, preset);
        }
        // Skipped entries count too, so the logged index is the zero-based place in the list.
        ++index;
    }
    return table;
}

std::optional<XtreamProfile> PlaylistPresetTable::presetForCode(const QString &code) const
{
    const auto found = m_presets.constFind(code.trimmed().toUpper());
    if (found == m_presets.constEnd())
        return std::nullopt;
    return *found;
}
