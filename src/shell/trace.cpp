#include "trace.h"

#include <cstdio>

#include "trace_log.h"

Q_LOGGING_CATEGORY(lcShell, "vorni.shell")

void traceTv(const QString &text)
{
    // One line each, whatever the text holds, and nothing a terminal would act on.
    const QString line = QStringLiteral("[vorni-tv] ") + escapeControlCharacters(text);
    qCDebug(lcShell).noquote() << line;
    if (const std::shared_ptr<TraceLogFile> log = traceLog())
        log->write(line);
}

void traceEpgLine(const QString &text)
{
    const QString line = escapeControlCharacters(text);
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
    if (const std::shared_ptr<TraceLogFile> log = traceLog())
        log->write(line);
}
