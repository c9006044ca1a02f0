/*
 * Sends trace lines to the debug log or standard output and, when a log file is installed, to that
 * file as well.
 */
#include "trace.h"

#include <cstdio>

#include "trace_log.h"

Q_LOGGING_CATEGORY(lcShell, "vorni.shell")

void traceTv(const QString &text)
{
    QString line = QStringLiteral("[vorni-tv] ") + text;
    // One line each, whatever the text holds.
    line.replace(u'\n', u' ');
    qCDebug(lcShell).noquote() << line;
    if (const std::shared_ptr<TraceLogFile> log = traceLog())
        log->write(line);
}

void traceEpgLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    // Piped output is block-buffered; without the flush a line could wait unseen.
    std::fflush(stdout);
    if (const std::shared_ptr<TraceLogFile> log = traceLog())
        log->write(line);
}
