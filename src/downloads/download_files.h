#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Which finished file of the download folder belongs to which movie of which list. Kept in the
// preferences, so that a movie never replaces the file of another one with the same name, in
// this run or a later one.
class DownloadFiles {
public:
    struct Owner {
        QString listId;
        qint64 movieId = 0;
        bool operator==(const Owner &) const = default;
    };

    static QString preferenceKey();

    // Entries that cannot be read are left out.
    static DownloadFiles fromStored(const QStringList &entries);
    QStringList toStored() const;

    std::optional<Owner> ownerOf(const QString &path) const;
    QStringList pathsOf(const Owner &owner) const;
    void setOwner(const QString &path, const Owner &owner);
    // Forgets the files that are no longer on disk (the user deleted or moved them), but for
    // those still `coming` (a download writing them).
    void forgetMissing(const QSet<QString> &coming = {});

private:
    QMap<QString, Owner> m_owners; // by full path
};
