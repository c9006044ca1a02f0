#pragma once
// Helpers shared by the provider tests: JSON from text, and running a client coroutine to its
// end with its error caught.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

#include <simdjson.h>

#include "xtream_records.h"

namespace providertest {

// A parsed JSON text; the parser owns what the root points into.
struct Json {
    explicit Json(const QByteArray &text)
        : parser(std::make_unique<simdjson::dom::parser>()), root(jsonfields::parse(*parser, text))
    {
    }
    std::unique_ptr<simdjson::dom::parser> parser;
    simdjson::dom::element root;

    simdjson::dom::object object() const { return root.get_object().value(); }
};

template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<QString> error; // the XtreamException's text
    bool finished = false;
};

// Runs a client operation in a nested event loop until it ends (at most 30 s).
template <typename T> Outcome<T> run(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    QEventLoop loop;
    auto body = [&]() -> QCoro::Task<> {
        try {
            outcome.value = co_await std::move(task);
        } catch (const XtreamException &error) {
            outcome.error = error.message();
        }
        outcome.finished = true;
        loop.quit();
    };
    QCoro::Task<> running = body();
    if (!outcome.finished) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return outcome;
}

} // namespace providertest
