#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "media_player.h"

// Waits for a task and gives the message of the MediaPlayerException it ended with, if any.
// QCoro::waitFor never returns from a task that throws: the refusal is caught inside.
inline std::optional<QString> refusalOf(QCoro::Task<> task)
{
    std::optional<QString> refusal;
    QCoro::waitFor([](QCoro::Task<> task, std::optional<QString> *refusal) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const MediaPlayerException &error) {
            *refusal = error.message();
        }
    }(std::move(task), &refusal));
    return refusal;
}
