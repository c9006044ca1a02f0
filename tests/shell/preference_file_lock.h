#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Holds the preference file under an exclusive lock from a second connection, as another
// running copy of the program would, until `locker` is closed. False when it could not.
inline bool holdExclusiveLock(QSqlDatabase &locker, const QString &path)
{
    locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
    locker.setDatabaseName(path);
    if (!locker.open())
        return false;
    QSqlQuery query(locker);
    return query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) &&
           query.exec(QStringLiteral("BEGIN EXCLUSIVE")) &&
           query.exec(QStringLiteral("UPDATE preferences SET kind = kind"));
}
