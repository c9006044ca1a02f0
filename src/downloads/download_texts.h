#pragma once

#include <QLoggingCategory>
#include <QString>

#include "download_task.h"
#include "xtream_records.h"

Q_DECLARE_LOGGING_CATEGORY(lcDownloads)

// The status texts, task texts and trace lines of the downloads, in one place. Addresses and
// error texts given to the trace lines must already be masked.
namespace downloadtexts {

// Status line.
QString started(const QString &name);
QString alreadyRunning(const QString &name);
QString completed(const QString &name);
QString failed(const QString &name);
QString preparing(const QString &name);
// The account allows one stream at a time and the player holds it.
QString singleConnectionInUse(const QString &name);
// A finished file no longer on disk (deleted or moved since).
QString fileMissing(const QString &name);
// "Download 43%: name": the reported fraction as a whole percentage, 0 to 100.
QString progress(double fraction, const QString &name);
// The fraction as a whole percentage: times 100, clamped to 0..100, rounded.
int percent(double fraction);

// The line under a task's name on the downloads screen.
QString taskStatus(const DownloadTask &task);

// Error texts of a failed transfer.
QString httpStatus(int status, const QString &maskedAddress);
// A provider's error page sent with status 200 where the movie should be.
QString webPageInstead(const QString &maskedAddress);
QString connectTimeout(int seconds, const QString &host);
QString stalled(int seconds, const QString &host);
QString incomplete(qint64 received, qint64 expected);
QString writeFailed(const QString &error);
QString folderNotCreated(const QString &folder);
QString interrupted();

// Trace lines (without the "[vorni-tv] " prefix).
QString traceTap(const VodMovie &movie);
QString traceSkipped(qint64 movieId);
QString traceSkippedSingleConnection(qint64 movieId);
QString tracePrepared(qint64 movieId, const QString &address, const QString &path);
QString traceDirectoryReady(const QString &folder);
QString traceCandidate(qint64 movieId, const QString &address);
QString traceHttpStart(const QString &address);
QString traceHttpResponse(const QString &address, int status, qint64 length);
QString traceStreamComplete(const QString &address, qint64 received);
QString traceCandidateOk(qint64 movieId, const QString &address);
QString traceCandidateFailed(qint64 movieId, const QString &address, const QString &error);
QString traceCompleted(qint64 movieId, const QString &path);
QString traceAllFailed(qint64 movieId, const QString &error);
QString traceFinalFailure(qint64 movieId, const QString &error);
QString traceOpenRequested(const QString &path);
QString traceOpenFolderRequested(const QString &folder);

} // namespace downloadtexts
