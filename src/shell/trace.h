#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// Trace of navigation, playback and downloads: one "[vorni-tv] " line in the debug log, and in
// the trace's log file when one is installed (trace_log.h).
// Callers mask any address or error text they pass (maskPassword).
void traceTv(const QString &text);

// A guide loader's line ("[vorni:epg] …", as the client's epgLog receives it): on standard
// output and in the trace's log file.
void traceEpgLine(const QString &line);
