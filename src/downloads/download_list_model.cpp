/*
 * Presents the downloads to a Qt view as one row per task. Each new list arrives whole through
 * setTasks, which compares it with the one shown and picks the notice that fits: none, changed
 * rows, added rows or a full reset. QML reaches the values through the names in roleNames, so a
 * new role needs an entry there as well as a case in data.
 */
#include "download_list_model.h"

#include "download_texts.h"

int DownloadListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QString DownloadListModel::statusName(DownloadStatus status)
{
    // Without a default case the compiler can warn when a status is added; a value outside the
    // enumerators gives an empty name.
    switch (status) {
    case DownloadStatus::queued:
        return QStringLiteral("queued");
    case DownloadStatus::downloading:
        return QStringLiteral("downloading");
    case DownloadStatus::completed:
        return QStringLiteral("completed");
    case DownloadStatus::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QVariant DownloadListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const DownloadTask &task = m_tasks.at(index.row());
    switch (role) {
    case MovieIdRole:
        return task.movie.id;
    case Qt::DisplayRole:
    case NameRole:
        return task.movie.name;
    case StreamIconRole:
        return task.movie.streamIcon;
    case StatusRole:
        return statusName(task.status);
    case StatusTextRole:
        return downloadtexts::taskStatus(task);
    case ProgressRole:
        return task.progress;
    case IndeterminateRole:
        // Written as "not above zero" so that a negative progress counts as unknown too.
        return task.status == DownloadStatus::downloading && !(task.progress > 0);
    case FilePathRole:
        return task.filePath;
    case ErrorRole:
        // No error gives an invalid QVariant, which QML reads as undefined.
        return task.error ? QVariant(*task.error) : QVariant();
    case CanOpenRole:
        return task.status == DownloadStatus::completed;
    }
    return QVariant();
}

QHash<int, QByteArray> DownloadListModel::roleNames() const
{
    return {{MovieIdRole, "movieId"},
            {NameRole, "name"},
            {StreamIconRole, "streamIcon"},
            {StatusRole, "status"},
            {StatusTextRole, "statusText"},
            {ProgressRole, "progress"},
            {IndeterminateRole, "indeterminate"},
            {FilePathRole, "filePath"},
            {ErrorRole, "error"},
            {CanOpenRole, "canOpen"}};
}

void DownloadListModel::setTasks(const QList<DownloadTask> &tasks)
{
    if (tasks == m_tasks)
        return;
    // Rows only ever keep their movie or are added at the end; anything else starts over.
    bool samePrefix = tasks.size() >= m_tasks.size();
    // Going from movies 1, 2 to 1, 2, 3 keeps the prefix; going to 2, 3 or to 1 alone does not and
    // resets the model.
    for (qsizetype i = 0; samePrefix && i < m_tasks.size(); ++i)
        samePrefix = tasks.at(i).movie.id == m_tasks.at(i).movie.id;
    if (!samePrefix) {
        const bool countChanges = tasks.size() != m_tasks.size();
        beginResetModel();
        m_tasks = tasks;
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    qsizetype first = -1, last = -1;
    // Must run before m_tasks is replaced. Changes in rows 1 and 4 give the span 1 to 4, unchanged
    // rows between them included.
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (!(tasks.at(i) == m_tasks.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const qsizetype oldCount = m_tasks.size();
    if (tasks.size() > oldCount) {
        // Qt needs the range announced before the list grows; from two tasks to three it is row 2
        // to row 2.
        beginInsertRows(QModelIndex(), int(oldCount), int(tasks.size() - 1));
        m_tasks = tasks;
        endInsertRows();
        emit countChanged();
    } else {
        m_tasks = tasks;
    }
    // Sent after the new list is in place, because views read the rows again on this signal.
    if (first >= 0)
        emit dataChanged(index(int(first)), index(int(last)));
}
