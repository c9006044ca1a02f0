#include "trace.h"

Q_LOGGING_CATEGORY(lcShell, "vorni.shell")

void traceTv(const QString &text)
{
    QString line = QStringLiteral("[vorni-tv] ") + text;
    // One line each, whatever the text holds.
    line.replace(u'\n', u' ');
    qCDebug(lcShell).noquote() << line;
}
