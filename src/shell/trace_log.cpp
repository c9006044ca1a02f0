/*
 * Turns each trace line into one masked, escaped line and appends it to a log file that is rotated
 * before it would outgrow its cap. A write holds the object's mutex from start to end, and the
 * helpers named Locked count on that and take no lock themselves. A second mutex guards only the
 * process-wide pointer, so callers write through their own shared copy after it is released.
 */
#include "trace_log.h"

#include <algorithm>

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include "password_mask.h"

namespace {

std::shared_ptr<TraceLogFile> g_log;
QMutex g_logMutex;

// The backslash is not in this set, so escaping an already escaped line leaves it as it is; lines
// can therefore pass through here twice.
bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString escapeControlCharacters(const QString &line)
{
    const auto first =
        std::find_if(line.cbegin(), line.cend(), [](QChar c) { return needsEscape(c.unicode()); });
    if (first == line.cend())
        return line;
    QString out;
    out.reserve(line.size() + 16);
    out.append(QStringView(line.cbegin(), first));
    for (auto it = first; it != line.cend(); ++it) {
        const char16_t c = it->unicode();
        if (!needsEscape(c)) {
            out.append(*it);
        } else if (c == u'\n') {
            out.append(QLatin1String("\\n"));
        } else if (c == u'\r') {
            out.append(QLatin1String("\\r"));
        } else if (c == u'\t') {
            out.append(QLatin1String("\\t"));
        } else if (c <= 0xFF) {
            // Two digits, zero padded: the escape character 0x1B comes out as \x1b.
            out.append(QLatin1String("\\x"));
            out.append(QStringLiteral("%1").arg(uint(c), 2, 16, QLatin1Char('0')));
        } else {
            out.append(QLatin1String("\\u"));
            out.append(QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')));
        }
    }
    return out;
}

QString TraceLogFile::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is invalid and ignored, as other desktop programs do.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/dezav-eziv");
}

TraceLogFile::TraceLogFile(QString folder, qint64 capBytes, int keptFiles)
    : m_folder(std::move(folder)), m_path(QDir(m_folder).filePath(fileName())),
      m_capBytes(capBytes), m_keptFiles(std::max(0, keptFiles))
{
}

QString TraceLogFile::masked(const QString &line, const QStringList &secrets)
{
    QString text = line;
    for (const QString &secret : secrets) {
        text = maskPassword(text, secret);
        // The spelling it has in a line escaped before it came here.
        const QString escaped = escapeControlCharacters(secret);
        if (escaped != secret)
            text = maskPassword(text, escaped);
    }
    // A query's password value, and the password segment of the stream and replay addresses
    // (/live/user/password/…, /timeshift/user/password/…).
    static const QRegularExpression query(QStringLiteral("((?:^|[?&\\s])password=)[^&\\s\"'<>]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    // In /live/ann/abc/7.ts group 1 puts /live/ann/ back and only abc is replaced; the lookahead
    // requires the next slash but leaves it in place.
    static const QRegularExpression streamPath(
        QStringLiteral("(/(?:live|movie|series|timeshift)/[^/\\s?#]+/)[^/\\s?#]+(?=/)"));
    text.replace(query, QStringLiteral("\\1") + kPasswordMask.toString());
    text.replace(streamPath, QStringLiteral("\\1") + kPasswordMask.toString());
    return text;
}

void TraceLogFile::setSecrets(const QStringList &secrets)
{
    QStringList kept;
    for (const QString &secret : secrets) {
        if (!secret.isEmpty() && !kept.contains(secret))
            kept << secret;
    }
    QMutexLocker lock(&m_mutex);
    m_secrets = kept;
}

bool TraceLogFile::openLocked()
{
    if (m_file.isOpen())
        return true;
    // One failed open is final for this object: later lines are dropped without trying the disk
    // again.
    if (m_failed)
        return false;
    if (!QDir().mkpath(m_folder)) {
        m_failed = true;
        return false;
    }
    m_file.setFileName(m_path);
    // Unbuffered: each line is one write call, nothing waits in the process.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_failed = true;
        return false;
    }
    // Only the user reads it.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The file is opened for appending, so what earlier runs left in it counts towards the cap.
    m_size = m_file.size();
    return true;
}

void TraceLogFile::rotateLocked()
{
    m_file.close();
    if (m_keptFiles == 0) {
        QFile::remove(m_path);
        return;
    }
    // The oldest goes first and the shift runs downwards, because QFile::rename does not
    // overwrite. With two kept: .2 is deleted, .1 becomes .2, the current file becomes .1.
    QFile::remove(m_path + u'.' + QString::number(m_keptFiles));
    for (int n = m_keptFiles - 1; n >= 1; --n)
        QFile::rename(m_path + u'.' + QString::number(n), m_path + u'.' + QString::number(n + 1));
    QFile::rename(m_path, m_path + QStringLiteral(".1"));
}

void TraceLogFile::write(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    // Masking comes before escaping: an escaped line break is plain characters, which the password
    // pattern would not take as the value's end.
    QByteArray bytes = escapeControlCharacters(masked(line, m_secrets)).toUtf8();
    bytes.append('\n');
    if (!openLocked())
        return;
    // With a cap of 100 and 90 bytes written, a 10-byte line still fits and an 11-byte one
    // rotates. An empty file takes a line of any length, since rotating would gain nothing.
    if (m_size > 0 && m_size + bytes.size() > m_capBytes) {
        rotateLocked();
        if (!openLocked())
            return;
    }
    const qint64 written = m_file.write(bytes);
    if (written > 0)
        m_size += written;
}

void installTraceLog(std::shared_ptr<TraceLogFile> log)
{
    QMutexLocker lock(&g_logMutex);
    g_log = std::move(log);
}

std::shared_ptr<TraceLogFile> traceLog()
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}
