/*
 * Installs and removes the single interruption guard, and records interruptions in the shared
 * atomic state that handlers reach. install claims the guard, then arms the handlers and the time
 * limit, undoing earlier steps when a later one fails. interrupt records the first cause, then
 * wakes the watched socket and the cancellation.
 */
#include "report/interruption.h"

#include <utility>

#include "report/interruption_platform.h"

namespace inventario {

constinit InterruptionState g_interruption;

void interrupt(int cause)
{
    int none = 0;
    // Swaps only from 0 (none), so later interruptions never overwrite the first cause.
    g_interruption.cause.compare_exchange_strong(none, cause);
    if (const std::intptr_t socket = g_interruption.socket.load(); socket != -1) {
        shut_down_watched_socket(socket);
    }
    if (Cancellation* cancellation = g_interruption.cancellation.load()) {
        cancellation->request();
    }
}

std::expected<InterruptionGuard, Failure>
InterruptionGuard::install(std::chrono::seconds time_limit)
{
    // The exchange tests and claims the guard in one step, so two installs cannot both succeed.
    if (g_interruption.installed.exchange(true)) {
        return std::unexpected(Failure{FailureKind::invalid_data, 0, "a guard is installed"});
    }
    auto cancellation = Cancellation::create();
    if (!cancellation) {
        g_interruption.installed = false;
        return std::unexpected(std::move(cancellation.error()));
    }
    // Set before the handlers are armed, so an immediate interruption finds them ready.
    g_interruption.cause = 0;
    g_interruption.cancellation = cancellation->get();
    auto armed = install_interruption_handlers();
    if (armed) {
        armed = start_time_limit(time_limit);
        if (!armed) {
            restore_interruption_handlers();
        }
    }
    if (!armed) {
        g_interruption.cancellation = nullptr;
        g_interruption.installed = false;
        return std::unexpected(std::move(armed.error()));
    }
    return InterruptionGuard{std::move(*cancellation)};
}

InterruptionGuard::~InterruptionGuard()
{
    // A moved-from guard owns nothing and must leave the live state alone.
    if (!owner_) {
        return;
    }
    // The timer and handlers go first, so no callback can reach the cancellation after it is
    // cleared.
    stop_time_limit();
    restore_interruption_handlers();
    g_interruption.cancellation = nullptr;
    g_interruption.cause = 0;
    g_interruption.installed = false;
}

WatchedSocket::WatchedSocket(std::intptr_t socket)
{
    g_interruption.socket = socket;
}

WatchedSocket::~WatchedSocket()
{
    g_interruption.socket = -1;
}

} // namespace inventario
