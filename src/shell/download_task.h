#pragma once

#include <QString>

#include <optional>

#include "xtream_records.h"

enum class DownloadStatus { queued, downloading, completed, failed };

// The state of one movie download.
struct DownloadTask {
    VodMovie movie;
    DownloadStatus status = DownloadStatus::queued;
    double progress = 0.0; // 0..1; -1 while the length is unknown; 1 when completed
    QString filePath;
    std::optional<QString> error;

    struct Changes {
        std::optional<DownloadStatus> status;
        std::optional<double> progress;
        std::optional<QString> error; // always replaces the old error, none when not given
    };
    DownloadTask copyWith(const Changes &changes) const
    {
        DownloadTask copy = *this;
        if (changes.status)
            copy.status = *changes.status;
        if (changes.progress)
            copy.progress = *changes.progress;
        copy.error = changes.error;
        return copy;
    }

    bool operator==(const DownloadTask &) const = default;
};
