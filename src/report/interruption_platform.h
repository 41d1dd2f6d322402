#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>

#include "base/cancellation.h"
#include "base/failure.h"

namespace inventario {

// The state that the handlers share with the run: the one kind of global state there is, since a
// signal handler, a console handler's thread or a timer's callback has nothing else to reach.
// Lock-free atomics only, as a signal handler may touch.
struct InterruptionState {
    std::atomic<bool> installed{false};
    std::atomic<int> cause{0}; // the platform's code of the first interruption; 0 for none
    std::atomic<std::intptr_t> socket{-1};
    std::atomic<Cancellation*> cancellation{nullptr};
};
extern constinit InterruptionState g_interruption;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::intptr_t>::is_always_lock_free &&
              std::atomic<Cancellation*>::is_always_lock_free);

// Records the first cause, shuts the watched socket down and requests the cancellation; safe in a
// signal handler.
void interrupt(int cause);

// The platform halves of interruption.cpp.

// Installs the handlers of the interruptions; none is left installed when it fails.
std::expected<void, Failure> install_interruption_handlers();
// Restores the handlers that were there before.
void restore_interruption_handlers();
// Arms the time limit, which interrupts once it passes.
std::expected<void, Failure> start_time_limit(std::chrono::seconds limit);
// Disarms the time limit, waiting for its interruption if that is running.
void stop_time_limit();
// Ends both directions of the socket, so that a wait on it returns at once.
void shut_down_watched_socket(std::intptr_t socket);

} // namespace inventario
