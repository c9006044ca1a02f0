#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Starts a task that nothing waits for: what the views and the timers ask of the shell and the
// player. QCoro drops whatever such a task throws without a word; started here, a failure is
// logged under `what` and handed to `onFailure` when one is given.
void startDetached(QCoro::Task<> task, const char *what,
                   std::function<void(const QString &)> onFailure = {});

template <typename T>
void startDetached(QCoro::Task<T> task, const char *what,
                   std::function<void(const QString &)> onFailure = {})
{
    startDetached(
        [](QCoro::Task<T> task) -> QCoro::Task<> { co_await std::move(task); }(std::move(task)),
        what, std::move(onFailure));
}
