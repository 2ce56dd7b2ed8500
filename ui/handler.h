#pragma once
// Signals reach the windows' handlers through here, so that no exception
// ever leaves a slot (Qt does not define what happens then): a database
// error, or any other failure, that a handler does not catch itself ends
// that handler and is shown in the program's error box with its text; the
// window stays open. The application object still catches what escapes an
// event handler, as the last net.

#include <QObject>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// Shows the failure that escaped a handler.
void reportHandlerFailure(std::exception_ptr failure);

// F wrapped so that it never throws; it is called with the signal's
// arguments when it takes them, else with none.
template <class F>
auto guarded(F f)
{
    return [f = std::move(f)](auto &&...args) mutable {
        try {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                std::invoke(f, std::forward<decltype(args)>(args)...);
            else
                std::invoke(f);
        } catch (...) {
            reportHandlerFailure(std::current_exception());
        }
    };
}

// QObject::connect with the handler guarded. SLOT is a member function of
// RECEIVER (a handler, or a signal passed on) or any callable.
template <class Sender, class Signal, class Receiver, class Slot>
QMetaObject::Connection connectHandler(Sender *sender, Signal signal, Receiver *receiver, Slot slot)
{
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        return QObject::connect(sender, signal, receiver, guarded([receiver, slot](auto &&...args) {
            if constexpr (std::is_invocable_v<Slot, Receiver *, decltype(args)...>)
                std::invoke(slot, receiver, std::forward<decltype(args)>(args)...);
            else
                std::invoke(slot, receiver);
        }));
    } else {
        return QObject::connect(sender, signal, receiver, guarded(std::move(slot)));
    }
}
