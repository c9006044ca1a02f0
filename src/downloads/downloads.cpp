// The shell's download methods: a movie into a file of the download folder with its task and
// status texts, the addresses tried, the file name, the opener and the host's progress reports.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <limits>

#include "detached_task.h"
#include "download_files.h"
#include "download_list_model.h"
#include "download_texts.h"
#include "download_transfer.h"
#include "finished_downloads.h"
#include "method_channel.h"
#include "password_mask.h"
#include "preference_store.h"
#include "store_access.h"
#include "trace.h"
#include "vorni_native_shell_state.h"

namespace {

// Room for the id added on a collision and for the suffix of the partial file, within the
// 255 bytes most file systems allow for a name.
constexpr qsizetype kMaxNameBytes = 200;

// Containers a movie may come in; anything else is saved as mp4.
const QStringList &knownContainers()
{
    // Lower case; the lookup in downloadFileExtension ignores case. The longest entries have four
    // letters, which counts towards the length of the final file name.
    static const QStringList containers{
        QStringLiteral("mp4"),  QStringLiteral("mkv"), QStringLiteral("avi"),
        QStringLiteral("ts"),   QStringLiteral("m4v"), QStringLiteral("mov"),
        QStringLiteral("webm"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("flv"),  QStringLiteral("wmv"), QStringLiteral("3gp"),
        QStringLiteral("ogv")};
    return containers;
}

// Cuts a text to at most `bytes` bytes of UTF-8 without splitting a character.
QString cutToUtf8Bytes(const QString &text, qsizetype bytes)
{
    // A text that fits is returned as it is; only a shortened one is trimmed at the end.
    if (text.toUtf8().size() <= bytes)
        return text;
    QString cut;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two UTF-16 units. They are moved together, as
        // half a pair is not valid text.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, width);
        const qsizetype pieceBytes = piece.toUtf8().size();
        // With a limit of 5, "caffè" (6 bytes) stops at "caff": 4 bytes are used and the last
        // letter needs 2 more.
        if (used + pieceBytes > bytes)
            break;
        cut += piece;
        used += pieceBytes;
        i += width;
    }
    // The cut may fall right after a space, which would otherwise stand before the dot of the
    // extension.
    return cut.trimmed();
}

std::optional<double> numberArgument(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    // A missing key and a null value both count as "not given", which the caller may accept. A
    // value of another type, such as a string or a bool, throws.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        break;
    default:
        throw MethodCallError{QStringLiteral("invalid-argument"),
                              QStringLiteral("\"%1\" is not a number").arg(key)};
    }
    const double number = value.toDouble();
    // Infinity and NaN stop here, so callers can compare, clamp and convert the result without
    // checking for them.
    if (!std::isfinite(number))
        throw MethodCallError{QStringLiteral("invalid-argument"),
                              QStringLiteral("\"%1\" is not a finite number").arg(key)};
    return number;
}

} // namespace

// ---- Names and addresses ----

QStringList VorniNativeShellState::downloadUrlCandidates(const QString &address)
{
    QStringList candidates{address};
    const QUrl url(address);
    if (url.isValid() && url.scheme() == QLatin1String("http")) {
        const qsizetype colon = address.indexOf(u':');
        candidates << QStringLiteral("https") + address.mid(colon);
    }
    candidates.removeDuplicates();
    return candidates;
}

QString VorniNativeShellState::safeFileName(const QString &name)
{
    // Path separators, characters some file systems refuse, and control characters.
    static const QRegularExpression forbidden(QStringLiteral(R"([\\/:*?"<>|]|\p{Cc})"));
    QString safe = name;
    // Replaced by a space, not removed, so words stay apart: "A/B: C" becomes "A B  C", and
    // simplified then reduces it to "A B C". A name made up only of such characters ends up empty
    // and becomes "video".
    safe.replace(forbidden, QStringLiteral(" "));
    safe = cutToUtf8Bytes(safe.simplified(), kMaxNameBytes);
    return safe.isEmpty() ? QStringLiteral("video") : safe;
}

QString VorniNativeShellState::downloadFileExtension(const QString &containerExtension)
{
    // Keeps only ASCII letters and digits, so ".mkv" is read as "mkv". A known extension keeps its
    // own case: "MKV" stays "MKV".
    QString extension;
    for (const QChar c : containerExtension)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            extension += c;
    if (!knownContainers().contains(extension, Qt::CaseInsensitive))
        return QStringLiteral("mp4");
    return extension;
}

QString VorniNativeShellState::downloadBaseDirectory() const
{
    if (!m_environment.downloadFolder.isEmpty())
        return m_environment.downloadFolder;
    // The configured folder wins, then the home folder; without HOME the current directory serves
    // as the root.
    const QString home = qEnvironmentVariable("HOME");
    const QString root = home.isEmpty() ? QDir::currentPath() : home;
    return root + QStringLiteral("/Downloads/DezavEZIV");
}

QString VorniNativeShellState::downloadTargetPath(const VodMovie &movie, const QString &listId,
                                                  const QString &folder) const
{
    const QString stem = folder + u'/' + safeFileName(movie.name);
    const QString extension = downloadFileExtension(movie.containerExtension);
    const QString suffix = u'.' + extension;
    const DownloadFiles::Owner self{listId, movie.id};
    static const DownloadFiles none;
    const DownloadFiles &files = m_downloadFiles ? *m_downloadFiles : none;
    // Case-blind: on the usual macOS volumes "Film.MKV" and "Film.mkv" are one file.
    const auto heldByAnotherTask = [&](const QString &path) {
        for (auto task = m_downloads.cbegin(); task != m_downloads.cend(); ++task)
            if (task.key() != movie.id && task->filePath.compare(path, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // A file on disk is this movie's only when it was recorded so; one recorded for no
    // movie was written by an older version or by the user, and is kept as well.
    const auto free = [&](const QString &path) {
        if (heldByAnotherTask(path))
            return false;
        const std::optional<DownloadFiles::Owner> owner = files.ownerOf(path);
        return owner == self || !QFileInfo::exists(path);
    };

    // The movie's own file is replaced, under whichever of its names it has.
    static const QRegularExpression numbered(QStringLiteral(R"(^ \((\d{1,6})\)$)"));
    for (const QString &own : files.pathsOf(self)) {
        if (!own.startsWith(stem) || !own.endsWith(suffix) || !free(own))
            continue;
        const QString between = own.mid(stem.size(), own.size() - stem.size() - suffix.size());
        if (between.isEmpty() || numbered.match(between).hasMatch())
            return own;
    }
    const QString first = stem + suffix;
    if (free(first))
        return first;
    for (int number = 2; number < 10000; ++number) {
        const QString path = stem + QStringLiteral(" (%1).").arg(number) + extension;
        if (free(path))
            return path;
    }
    return stem + QStringLiteral(" (") + QString::number(movie.id) + QStringLiteral(").") +
           extension;
}

QCoro::Task<> VorniNativeShellState::loadDownloadFiles()
{
    if (m_downloadFiles)
        co_return;
    ShellGuard guard(this);
    const QString key = DownloadFiles::preferenceKey();
    auto read =
        startOn(stores().preferences, [&](PreferenceStore &s) { return s.getStringList(key); });
    std::optional<QStringList> stored;
    if (read) {
        try {
            stored = co_await *read;
        } catch (const std::exception &e) {
            qCWarning(lcDownloads) << "download files not read:" << e.what();
        }
    }
    // (Another download may have read them meanwhile.)
    if (!guard.mounted() || m_downloadFiles)
        co_return;
    m_downloadFiles =
        std::make_shared<DownloadFiles>(DownloadFiles::fromStored(stored.value_or(QStringList())));
}

QCoro::Task<> VorniNativeShellState::recordDownloadFile(QString path, QString listId,
                                                        qint64 movieId)
{
    if (!m_downloadFiles)
        m_downloadFiles = std::make_shared<DownloadFiles>();
    QSet<QString> coming;
    for (const DownloadTask &task : std::as_const(m_downloads))
        if (task.status == DownloadStatus::downloading)
            coming.insert(task.filePath);
    m_downloadFiles->forgetMissing(coming);
    m_downloadFiles->setOwner(path, {listId, movieId});
    const QString key = DownloadFiles::preferenceKey();
    const QStringList entries = m_downloadFiles->toStored();
    auto write = startOn(stores().preferences,
                         [&](PreferenceStore &s) { return s.setStringList(key, entries); });
    if (!write)
        co_return;
    // A failed write is not shown: this run still knows the file, and a later one keeps it
    // as a file of no movie, which nothing replaces.
    try {
        co_await *write;
    } catch (const std::exception &e) {
        qCWarning(lcDownloads) << "download files not saved:" << e.what();
    }
}

// ---- Tasks ----

DownloadListModel *VorniNativeShellState::downloadsModel() const
{
    if (!m_downloadsModel) {
        auto *self = const_cast<VorniNativeShellState *>(this);
        m_downloadsModel = new DownloadListModel(self);
        connect(self, &VorniNativeShellState::changed, m_downloadsModel,
                [self] { self->m_downloadsModel->setTasks(self->downloadTasks()); });
        m_downloadsModel->setTasks(downloadTasks());
    }
    return m_downloadsModel;
}

QList<DownloadTask> VorniNativeShellState::downloadTasks() const
{
    QList<DownloadTask> tasks;
    tasks.reserve(m_downloadOrder.size());
    // m_downloadOrder sets the order of the rows and m_downloads holds the contents. An id without
    // a task is left out.
    for (const qint64 id : m_downloadOrder) {
        const auto task = m_downloads.constFind(id);
        if (task != m_downloads.cend())
            tasks.append(*task);
    }
    return tasks;
}

void VorniNativeShellState::storeDownloadTask(const DownloadTask &task)
{
    // The id joins the order only the first time. A second download of the same movie replaces its
    // task and keeps its row.
    if (!m_downloads.contains(task.movie.id))
        m_downloadOrder.append(task.movie.id);
    m_downloads.insert(task.movie.id, task);
}

void VorniNativeShellState::requestDownloadMovie(qint64 id)
{
    for (const VodMovie &movie : std::as_const(m_movies)) {
        if (movie.id == id) {
            startUserAction(downloadMovie(movie), "downloadMovie");
            return;
        }
    }
}

void VorniNativeShellState::requestOpenDownload(qint64 movieId)
{
    const auto task = m_downloads.constFind(movieId);
    if (task != m_downloads.cend() && task->status == DownloadStatus::completed)
        startUserAction(openDownloadedFile(*task), "openDownloadedFile");
}

void VorniNativeShellState::requestOpenDownloadFolder(qint64 movieId)
{
    const auto task = m_downloads.constFind(movieId);
    if (task != m_downloads.cend() && task->status == DownloadStatus::completed)
        startUserAction(openDownloadFolder(*task), "openDownloadFolder");
}

// ---- Finished downloads across runs ----

QCoro::Task<> VorniNativeShellState::recordFinishedDownload(QString listId, VodMovie movie,
                                                            QString path)
{
    const FinishedDownload finished{movie, path, QFileInfo(path).size(), now()};
    std::function<QStringList(QStringList)> change = [finished](QStringList stored) {
        return finisheddownloads::withDownload(stored, finished);
    };
    const QString key = finisheddownloads::preferenceKey(listId);
    auto write = startOn(stores().preferences, [&](PreferenceStore &s) {
        return s.updateStringList(key, std::move(change));
    });
    if (!write)
        co_return;
    // Not shown: this run still has the task, and the file stays on disk either way.
    try {
        co_await *write;
    } catch (const std::exception &e) {
        qCWarning(lcDownloads) << "finished download not saved:" << e.what();
    }
}

QCoro::Task<> VorniNativeShellState::loadFinishedDownloads(XtreamProfile profile)
{
    ShellGuard guard(this);
    const QString key = finisheddownloads::preferenceKey(profile.id);
    auto read =
        startOn(stores().preferences, [&](PreferenceStore &s) { return s.getStringList(key); });
    if (!read)
        co_return;
    const std::optional<QStringList> stored = co_await *read;
    if (!guard.mounted() || !stored)
        co_return;
    const QList<FinishedDownload> finished = finisheddownloads::onDisk(*stored);
    if (finished.isEmpty())
        co_return;
    update([&] {
        for (const FinishedDownload &download : finished)
            if (!m_downloads.contains(download.movie.id))
                storeDownloadTask({download.movie, DownloadStatus::completed, 1.0,
                                   download.filePath, std::nullopt});
    });
}

// ---- Downloading ----

QCoro::Task<> VorniNativeShellState::downloadMovie(VodMovie movie)
{
    if (!m_activeProfile)
        co_return;
    const XtreamProfile profile = *m_activeProfile;
    const QString password = profile.password;
    traceTv(downloadtexts::traceTap(movie));
    ShellGuard guard(this);
    co_await loadDownloadFiles();
    if (!guard.mounted())
        co_return;

    const auto running = m_downloads.constFind(movie.id);
    if (running != m_downloads.cend() && running->status == DownloadStatus::downloading) {
        traceTv(downloadtexts::traceSkipped(movie.id));
        update([&] {
            m_section = AppSection::downloads;
            m_menuSection = AppSection::downloads;
            m_menuMode = false;
            m_status = downloadtexts::alreadyRunning(movie.name);
        });
        closeCompactDrawerIfNeeded();
        co_return;
    }

    // An account of one connection cannot stream and download at once: the provider would
    // refuse one or cut the other. Nothing starts, and the user is told why, where they are.
    // (A downloaded file playing from the disk holds no connection.)
    if (m_catalogProvider.maxConnections == 1 && m_player && !m_player->loadedMedia().isEmpty() &&
        !QFileInfo(m_player->loadedMedia().constFirst()).isAbsolute()) {
        traceTv(downloadtexts::traceSkippedSingleConnection(movie.id));
        update([&] { m_status = downloadtexts::singleConnectionInUse(movie.name); });
        co_return;
    }

    const QString address = XtreamClient(profile, m_environment.client).vodUrl(movie);
    const QString folder = downloadBaseDirectory();
    const QString path = downloadTargetPath(movie, profile.id, folder);
    traceTv(downloadtexts::tracePrepared(movie.id, maskPassword(address, password), path));

    update([&] {
        storeDownloadTask({movie, DownloadStatus::downloading, 0.0, path, std::nullopt});
        m_section = AppSection::downloads;
        m_menuSection = AppSection::downloads;
        m_menuMode = false;
        m_selectedMovie.reset();
        m_movieDescription.clear();
        m_status = downloadtexts::started(movie.name);
    });
    closeCompactDrawerIfNeeded();
    // Claimed before a byte is written: a program stopped between the file's completion and a
    // later record would leave a whole movie that no movie owns, and the next try would give
    // itself another name.
    co_await recordDownloadFile(path, profile.id, movie.id);
    if (!guard.mounted())
        co_return;

    QString failure;
    if (!QDir().mkpath(folder)) {
        failure = downloadtexts::folderNotCreated(folder);
    } else {
        traceTv(downloadtexts::traceDirectoryReady(folder));
        // The failure shown: that of an address the server answered (a status, a refused
        // redirect, a broken body, the disk) rather than that of one that never answered.
        std::optional<DownloadFailure> shownFailure;
        bool done = false;
        for (const QString &candidate : downloadUrlCandidates(address)) {
            const QString shown = maskPassword(candidate, password);
            traceTv(downloadtexts::traceCandidate(movie.id, shown));
            const std::optional<DownloadFailure> attempt =
                co_await downloadUrlToFile(path, movie, profile, candidate);
            if (!attempt) {
                traceTv(downloadtexts::traceCandidateOk(movie.id, shown));
                done = true;
                break;
            }
            traceTv(downloadtexts::traceCandidateFailed(movie.id, shown, attempt->text));
            if (!shownFailure || (shownFailure->kind == DownloadTransfer::FailureKind::noAnswer &&
                                  attempt->kind != DownloadTransfer::FailureKind::noAnswer))
                shownFailure = attempt;
            // The other scheme can help only a server that did not answer, or did not have
            // the file; an answer or a local failure would be the same again. And no new
            // transfer for a shell that is gone.
            if (attempt->kind == DownloadTransfer::FailureKind::final || !guard.mounted())
                break;
        }
        if (done) {
            traceTv(downloadtexts::traceCompleted(movie.id, path));
            if (!guard.mounted())
                co_return;
            update([&] {
                const auto task = m_downloads.find(movie.id);
                if (task != m_downloads.end())
                    *task = task->copyWith({DownloadStatus::completed, 1.0, std::nullopt});
                m_status = downloadtexts::completed(movie.name);
            });
            co_await recordFinishedDownload(profile.id, movie, path);
            co_return;
        }
        traceTv(downloadtexts::traceAllFailed(movie.id, shownFailure->text));
        failure = shownFailure->text;
    }

    traceTv(downloadtexts::traceFinalFailure(movie.id, failure));
    if (!guard.mounted())
        co_return;
    update([&] {
        const auto known = m_downloads.constFind(movie.id);
        const DownloadTask base =
            known != m_downloads.cend()
                ? *known
                : DownloadTask{movie, DownloadStatus::queued, 0.0, path, std::nullopt};
        storeDownloadTask(base.copyWith({DownloadStatus::failed, std::nullopt, failure}));
        m_status = downloadtexts::failed(movie.name);
    });
}

QCoro::Task<std::optional<DownloadFailure>>
VorniNativeShellState::downloadUrlToFile(QString path, VodMovie movie, XtreamProfile profile,
                                         QString address)
{
    DownloadTransfer::Options options;
    const double scale = m_environment.client.timeoutScale;
    auto scaled = [scale](int seconds) {
        return std::chrono::milliseconds(qMax<qint64>(1, qint64(seconds * 1000.0 * scale)));
    };
    options.connectTimeout = scaled(options.connectTimeoutSeconds);
    options.stallTimeout = scaled(options.stallTimeoutSeconds);
    options.networkFactory = m_environment.client.networkFactory;
    options.password = profile.password;
    const QList<QPair<QByteArray, QByteArray>> headers{
        {"User-Agent", XtreamClient::userAgent()},
        {"Referer", (profile.baseUrl() + u'/').toUtf8()},
        {"Accept", "*/*"}};

    auto transfer = std::make_unique<DownloadTransfer>(address, path, headers, std::move(options));
    const qint64 movieId = movie.id;
    connect(transfer.get(), &DownloadTransfer::progressed, this, [this, movieId](double progress) {
        if (!mounted())
            return;
        update([&] {
            const auto task = m_downloads.find(movieId);
            if (task != m_downloads.end())
                *task = task->copyWith({std::nullopt, progress, std::nullopt});
        });
    });
    // The shell going away ends the transfer and removes its partial file.
    connect(this, &QObject::destroyed, transfer.get(),
            [transfer = transfer.get()] { transfer->abort(downloadtexts::interrupted()); });
    transfer->start();
    co_await qCoro(transfer.get(), &DownloadTransfer::finished);
    std::optional<DownloadFailure> failure;
    if (transfer->error())
        failure = DownloadFailure{*transfer->error(), transfer->failureKind()};
    // Resumed from the transfer's own signal: it goes once that has returned.
    transfer.release()->deleteLater();
    co_return failure;
}

// ---- Opening a finished file ----

QCoro::Task<> VorniNativeShellState::openDownloadedFile(DownloadTask task)
{
    if (task.filePath.isEmpty())
        co_return;
    traceTv(downloadtexts::traceOpenRequested(task.filePath));
    const ShellGuard guard(this);
    const QString path = QFileInfo(task.filePath).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        update([&] { m_status = downloadtexts::fileMissing(task.movie.name); });
        co_return;
    }
    update([&] {
        m_nowPlayingTitle = task.movie.name;
        m_status = QStringLiteral("Apertura: ") + task.movie.name;
    });
    if (!m_player)
        co_return;
    m_reconnecting = false;
    // A file on this machine: no provider headers, and no password to hide.
    PlayerMedia media{path, {}, {}, false};
    co_await m_player->open(std::move(media));
    if (!guard.mounted())
        co_return;
    // The downloads page has no player of its own: the player fills the window, and closing
    // it comes back here.
    setPlayerFocusMode(true);
}

QCoro::Task<> VorniNativeShellState::openDownloadFolder(DownloadTask task)
{
    if (task.filePath.isEmpty())
        co_return;
    const QString folder = QFileInfo(task.filePath).absolutePath();
    traceTv(downloadtexts::traceOpenFolderRequested(folder));
    QString opener = m_environment.fileOpener;
    if (opener.isEmpty()) {
#if defined(Q_OS_MACOS)
        opener = QStringLiteral("/usr/bin/open");
#else
        opener = QStringLiteral("xdg-open");
#endif
    }
    // The path is the only argument and no shell reads it. Detached, so a file manager the
    // opener runs in the foreground does not end with this program; what it answers is not
    // looked at.
    QProcess::startDetached(opener, {folder});
    co_return;
}

// ---- The host's progress reports ----

void VorniNativeShellState::handleDownloadProgress(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        throw MethodCallError{QStringLiteral("invalid-argument"),
                              QStringLiteral("the arguments are not a map")};
    const QVariantMap map = arguments.toMap();
    // Both values are read before either is judged, so a wrong type is reported even when the
    // other value is missing.
    const std::optional<double> movieId = numberArgument(map, QStringLiteral("movieId"));
    const std::optional<double> progress = numberArgument(map, QStringLiteral("progress"));
    // Close to the limits of qint64 (about 9.22e18). Converting a double beyond them is undefined,
    // so it is refused first.
    if (movieId && (*movieId >= 9.2e18 || *movieId <= -9.2e18))
        throw MethodCallError{QStringLiteral("invalid-argument"),
                              QStringLiteral("\"movieId\" is out of range")};
    // An incomplete report is ignored without an error, unlike a malformed one.
    if (!movieId || !progress || !mounted())
        return;
    // A double is cut towards zero, so 12.7 means 12. An integer is read again directly, since a
    // double holds whole numbers exactly only up to 2^53: 9007199254740993 would turn into
    // 9007199254740992.
    const qint64 id = map.value(QStringLiteral("movieId")).typeId() == QMetaType::Double
                          ? qint64(std::trunc(*movieId))
                          : map.value(QStringLiteral("movieId")).toLongLong();
    const auto known = m_downloads.constFind(id);
    // A late report must not turn a completed or failed task back, nor create a task for an
    // unknown id.
    if (known == m_downloads.cend() || known->status != DownloadStatus::downloading)
        return;
    // Copied, because the insert below may leave the iterator invalid.
    const DownloadTask task = *known;
    const double reported = *progress;
    update([&] {
        m_downloads.insert(
            id, task.copyWith({std::nullopt, std::clamp(reported, 0.0, 1.0), std::nullopt}));
        // 0.43 gives "Download 43%", while zero or less counts as still preparing. The name comes
        // from the stored task, as the report carries only the id.
        m_status = reported > 0 ? downloadtexts::progress(reported, task.movie.name)
                                : downloadtexts::preparing(task.movie.name);
    });
}
