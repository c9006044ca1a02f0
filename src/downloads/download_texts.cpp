/*
 * Builds the wording for downloads as plain strings, without keeping any state. User texts are
 * Italian sentences, mostly ending in the name, address or error they concern; trace lines are
 * English, with a fixed phrase followed by key=value fields. Nothing is masked, shortened or
 * checked here, so what the caller passes appears in full. Percentages on the status line and
 * under a task share percent(), so the same fraction reads alike in both places.
 */
#include "download_texts.h"

#include <algorithm>
#include <cmath>

// The single definition of the category that the header declares; its name is what logging rules
// match to switch these lines on or off.
Q_LOGGING_CATEGORY(lcDownloads, "vorni.downloads")

namespace downloadtexts {

namespace {

// Marks off values that may contain spaces, such as titles and paths, from the fields around them.
QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Plain digits without group separators, whatever the locale, so an id can be searched for in the
// log.
QString id(qint64 movieId)
{
    return QString::number(movieId);
}

} // namespace

QString started(const QString &name)
{
    return QStringLiteral("Download avviato: ") + name;
}

QString alreadyRunning(const QString &name)
{
    return QStringLiteral("Download gia in corso: ") + name;
}

QString completed(const QString &name)
{
    return QStringLiteral("Download completato: ") + name;
}

QString fileMissing(const QString &name)
{
    return QStringLiteral("File non trovato sul disco: ") + name;
}

QString failed(const QString &name)
{
    return QStringLiteral("Download non riuscito: ") + name;
}

QString preparing(const QString &name)
{
    return QStringLiteral("Download in preparazione: ") + name;
}

QString singleConnectionInUse(const QString &name)
{
    return QStringLiteral("Il provider consente una sola connessione: chiudi il player per "
                          "scaricare ") +
           name;
}

int percent(double fraction)
{
    // Clamped before rounding, so 1.2 gives 100 and -1 gives 0. In between, 0.426 becomes 42.6 and
    // then 43; 0.996 already reads 100, so 100 does not prove that a download has finished.
    return int(std::lround(std::clamp(fraction * 100.0, 0.0, 100.0)));
}

QString progress(double fraction, const QString &name)
{
    return QStringLiteral("Download ") + QString::number(percent(fraction)) +
           QStringLiteral("%: ") + name;
}

QString taskStatus(const DownloadTask &task)
{
    switch (task.status) {
    case DownloadStatus::queued:
        return QStringLiteral("In coda");
    case DownloadStatus::downloading:
        // Zero and negative progress both fall through to the general text. A tiny positive value
        // does show a number: 0.004 reads 0%.
        if (task.progress > 0)
            return QString::number(percent(task.progress)) + u'%';
        return QStringLiteral("Scaricamento in corso...");
    case DownloadStatus::completed:
        // A finished task shows where its file is instead of a state word.
        return task.filePath;
    case DownloadStatus::failed:
        // The error is optional: a missing one and an empty one both get the general text, so a
        // failed row is not left blank.
        return task.error && !task.error->isEmpty() ? *task.error
                                                    : QStringLiteral("Errore download");
    }
    // Reached only by a value outside the listed states. With no default branch above, compilers
    // can warn when a new state is not handled.
    return QString();
}

QString httpStatus(int status, const QString &maskedAddress)
{
    // Joined with + rather than arg(): an address may contain percent escapes, which arg() could
    // take for place markers.
    return QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + maskedAddress;
}

QString connectTimeout(int seconds, const QString &host)
{
    // The number is filled in first and the host last, so nothing in the host's text is searched
    // for further markers.
    return QStringLiteral("Connessione non riuscita entro %1 s: %2").arg(seconds).arg(host);
}

QString webPageInstead(const QString &maskedAddress)
{
    return QStringLiteral("Pagina web al posto del film: ") + maskedAddress;
}

QString stalled(int seconds, const QString &host)
{
    return QStringLiteral("Nessun dato ricevuto per %1 s: %2").arg(seconds).arg(host);
}

QString incomplete(qint64 received, qint64 expected)
{
    // Both values are exact byte counts, not rounded to larger units, so even a shortfall of one
    // byte is visible.
    return QStringLiteral("Trasferimento incompleto: ricevuti %1 di %2 byte")
        .arg(received)
        .arg(expected);
}

QString writeFailed(const QString &error)
{
    return QStringLiteral("Scrittura del file non riuscita: ") + error;
}

QString folderNotCreated(const QString &folder)
{
    return QStringLiteral("Cartella dei download non creata: ") + folder;
}

QString interrupted()
{
    return QStringLiteral("Download interrotto alla chiusura");
}

QString traceTap(const VodMovie &movie)
{
    // Takes the whole movie because this line also records the title, which ties the bare id in
    // later lines to a name.
    return QStringLiteral("download tap movieId=") + id(movie.id) + QStringLiteral(" title=") +
           quoted(movie.name);
}

QString traceSkipped(qint64 movieId)
{
    return QStringLiteral("download skipped already-running movieId=") + id(movieId);
}

QString traceSkippedSingleConnection(qint64 movieId)
{
    return QStringLiteral("download skipped single-connection-in-use movieId=") + id(movieId);
}

QString tracePrepared(qint64 movieId, const QString &address, const QString &path)
{
    return QStringLiteral("download prepared movieId=") + id(movieId) + QStringLiteral(" url=") +
           quoted(address) + QStringLiteral(" file=") + quoted(path);
}

QString traceDirectoryReady(const QString &folder)
{
    return QStringLiteral("download directory ready path=") + quoted(folder);
}

QString traceCandidate(qint64 movieId, const QString &address)
{
    return QStringLiteral("download candidate movieId=") + id(movieId) + QStringLiteral(" url=") +
           quoted(address);
}

QString traceHttpStart(const QString &address)
{
    return QStringLiteral("download http start url=") + quoted(address);
}

QString traceHttpResponse(const QString &address, int status, qint64 length)
{
    // Status and length are written as given, a negative length included.
    return QStringLiteral("download http response url=") + quoted(address) +
           QStringLiteral(" status=") + QString::number(status) + QStringLiteral(" length=") +
           QString::number(length);
}

QString traceStreamComplete(const QString &address, qint64 received)
{
    return QStringLiteral("download stream complete url=") + quoted(address) +
           QStringLiteral(" received=") + QString::number(received);
}

QString traceCandidateOk(qint64 movieId, const QString &address)
{
    return QStringLiteral("download candidate ok movieId=") + id(movieId) +
           QStringLiteral(" url=") + quoted(address);
}

QString traceCandidateFailed(qint64 movieId, const QString &address, const QString &error)
{
    // The error goes last, since it is free text of any length and the fixed fields before it stay
    // easy to find.
    return QStringLiteral("download candidate failed movieId=") + id(movieId) +
           QStringLiteral(" url=") + quoted(address) + QStringLiteral(" error=") + quoted(error);
}

QString traceCompleted(qint64 movieId, const QString &path)
{
    return QStringLiteral("download completed movieId=") + id(movieId) + QStringLiteral(" file=") +
           quoted(path);
}

QString traceAllFailed(qint64 movieId, const QString &error)
{
    // Shares its fields with traceFinalFailure(); the fixed phrase alone tells the two apart in
    // the log.
    return QStringLiteral("download failed all candidates movieId=") + id(movieId) +
           QStringLiteral(" error=") + quoted(error);
}

QString traceFinalFailure(qint64 movieId, const QString &error)
{
    return QStringLiteral("download final failure movieId=") + id(movieId) +
           QStringLiteral(" error=") + quoted(error);
}

QString traceOpenRequested(const QString &path)
{
    return QStringLiteral("open download requested path=") + quoted(path);
}

QString traceOpenFolderRequested(const QString &folder)
{
    // Uses the same path field as traceOpenRequested(), so the phrase shows whether a file or the
    // folder was asked for.
    return QStringLiteral("open download folder requested path=") + quoted(folder);
}

} // namespace downloadtexts
