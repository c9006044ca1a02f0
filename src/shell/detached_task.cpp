/*
 * Runs a task nobody awaits, so an exception leaving it is logged and passed to an optional
 * callback instead of vanishing.
 */
#include "detached_task.h"

#include <QByteArray>

#include <exception>

#include "trace.h"

namespace {

void reportFailure(const QByteArray &what, const QString &message,
                   const std::function<void(const QString &)> &onFailure)
{
    qCWarning(lcShell).noquote() << what << "failed:" << message;
    if (onFailure)
        onFailure(message);
}

// Takes everything by value: the coroutine frame must own it, as the caller may have returned
// before the task resumes.
QCoro::Task<> watched(QCoro::Task<> task, QByteArray what,
                      std::function<void(const QString &)> onFailure)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        reportFailure(what, QString::fromUtf8(error.what()), onFailure);
    } catch (...) {
        reportFailure(what, QStringLiteral("errore sconosciuto"), onFailure);
    }
}

} // namespace

void startDetached(QCoro::Task<> task, const char *what,
                   std::function<void(const QString &)> onFailure)
{
    // Dropping the returned task does not cancel it; the coroutine runs on to its end.
    watched(std::move(task), QByteArray(what), std::move(onFailure));
}
