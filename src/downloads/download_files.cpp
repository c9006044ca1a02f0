/*
 * Holds a map from file path to owning movie and converts it to and from a list of JSON texts. A
 * path has one owner, while an owner may have several paths, so lookup by path is direct and
 * lookup by owner scans the map.
 */
#include "download_files.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString DownloadFiles::preferenceKey()
{
    return QStringLiteral("vorni.native.download_files");
}

DownloadFiles DownloadFiles::fromStored(const QStringList &entries)
{
    DownloadFiles files;
    for (const QString &entry : entries) {
        // Unreadable text yields an empty object, hence an empty path, and is skipped below.
        const QJsonObject object = QJsonDocument::fromJson(entry.toUtf8()).object();
        const QString path = object.value(QLatin1String("path")).toString();
        // A text: a JSON number cannot hold every 64-bit id.
        bool ok = false;
        const qint64 movie = object.value(QLatin1String("movie")).toString().toLongLong(&ok);
        if (path.isEmpty() || !ok)
            continue;
        // If a path occurs twice, the later entry wins.
        files.m_owners.insert(path, {object.value(QLatin1String("list")).toString(), movie});
    }
    return files;
}

QStringList DownloadFiles::toStored() const
{
    QStringList entries;
    for (auto owner = m_owners.cbegin(); owner != m_owners.cend(); ++owner) {
        const QJsonObject object{{QStringLiteral("path"), owner.key()},
                                 {QStringLiteral("list"), owner->listId},
                                 {QStringLiteral("movie"), QString::number(owner->movieId)}};
        entries.append(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    return entries;
}

std::optional<DownloadFiles::Owner> DownloadFiles::ownerOf(const QString &path) const
{
    const auto owner = m_owners.constFind(path);
    if (owner == m_owners.cend())
        return std::nullopt;
    return *owner;
}

QStringList DownloadFiles::pathsOf(const Owner &owner) const
{
    QStringList paths;
    // The map is sorted by key, so the paths come out in path order.
    for (auto entry = m_owners.cbegin(); entry != m_owners.cend(); ++entry)
        if (*entry == owner)
            paths.append(entry.key());
    return paths;
}

void DownloadFiles::setOwner(const QString &path, const Owner &owner)
{
    m_owners.insert(path, owner);
}

void DownloadFiles::forgetMissing(const QSet<QString> &coming)
{
    // A file still being written may not exist yet under its final path; without the coming set
    // its owner would be lost here.
    m_owners.removeIf([&](const auto &entry) {
        return !coming.contains(entry.key()) && !QFileInfo::exists(entry.key());
    });
}
