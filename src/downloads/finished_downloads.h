#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "xtream_records.h"

// A movie downloaded to the end, kept in the preferences of its list so that the downloads page
// still shows it after a restart: the movie as the catalogue gave it, the file, its size and
// when it was finished. The movie's address is not kept: it holds the account's password, and
// the file is all a finished download needs.
struct FinishedDownload {
    VodMovie movie;
    QString filePath;
    qint64 size = 0;
    QDateTime finishedAt;

    bool operator==(const FinishedDownload &) const = default;
};

namespace finisheddownloads {

// One list of texts per provider list, beside its favourites and watch-later marks.
QString preferenceKey(const QString &listId);

QString encode(const FinishedDownload &download);
// nullopt for an entry that cannot be read (another version's, or damaged).
std::optional<FinishedDownload> decode(const QString &entry);

// The stored entries with the movie's entry replaced by `download` (or added after the
// others); entries that cannot be read are dropped.
QStringList withDownload(const QStringList &stored, const FinishedDownload &download);

// The entries whose file is still on disk, in the stored order: a file the user deleted or
// moved since is not shown.
QList<FinishedDownload> onDisk(const QStringList &stored);

} // namespace finisheddownloads
