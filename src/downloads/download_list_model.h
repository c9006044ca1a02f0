#pragma once

#include <QAbstractListModel>
#include <QList>

#include "download_task.h"

// The download tasks for the downloads screen, in the order their movies were first
// downloaded. A task replaced in place changes its row; a new movie adds a row at the end;
// nothing else moves, so a progress step never resets the list.
class DownloadListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        MovieIdRole = Qt::UserRole + 1,
        NameRole,
        StreamIconRole,
        // "queued", "downloading", "completed" or "failed".
        StatusRole,
        // The line under the name: percentage, file path or error text.
        StatusTextRole,
        // Received fraction, 0..1; -1 while the length is unknown; 1 when completed.
        ProgressRole,
        // A running task whose progress is not known yet: the bar runs without a value.
        IndeterminateRole,
        FilePathRole,
        ErrorRole,
        // Only a finished file can be opened.
        CanOpenRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_tasks.size()); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DownloadTask> &tasks() const { return m_tasks; }
    void setTasks(const QList<DownloadTask> &tasks);

    static QString statusName(DownloadStatus status);

signals:
    void countChanged();

private:
    QList<DownloadTask> m_tasks;
};
