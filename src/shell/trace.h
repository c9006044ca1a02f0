#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// Trace of navigation, playback and downloads: one "[vorni-tv] " line in the debug log.
// Callers mask any address or error text they pass (maskPassword).
void traceTv(const QString &text);
