#pragma once

#include <memory>
#include <optional>
#include <type_traits>

// Starts an operation on a store that a shell owns, or gives nullopt once that shell (and so
// the store) is gone. Callers await the returned task without holding the store: a wait that
// outlasts the shell must not keep a store, and its thread, alive past the program's end.
template <typename Store, typename Call>
auto startOn(const std::weak_ptr<Store> &store, Call &&call)
    -> std::optional<std::invoke_result_t<Call, Store &>>
{
    const std::shared_ptr<Store> alive = store.lock();
    if (!alive)
        return std::nullopt;
    return call(*alive);
}
