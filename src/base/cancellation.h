#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>

#include "base/failure.h"

namespace inventario {

// A request to stop, which a signal handler, a console handler's thread or a timer's callback
// makes, and which a wait watches beside what it waits for: once requested, handle() is ready
// (a descriptor that can be read on POSIX, a signalled event on Windows) and stays so.
class Cancellation {
public:
    static std::expected<std::unique_ptr<Cancellation>, Failure> create();
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;
    ~Cancellation();

    // Async-signal-safe, and safe from any thread; a second request does nothing more.
    void request() noexcept;

    bool requested() const noexcept { return requested_.load(); }

    // What a wait watches: a descriptor (POSIX) or an event handle (Windows).
    std::intptr_t handle() const noexcept { return wait_handle_; }

private:
    Cancellation(std::intptr_t wait_handle, std::intptr_t signal_handle)
        : wait_handle_{wait_handle}, signal_handle_{signal_handle}
    {
    }

    std::atomic<bool> requested_{false};
    std::intptr_t wait_handle_;
    // What request() makes ready: the pipe's other end on POSIX, the same event on Windows.
    std::intptr_t signal_handle_;
};

static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace inventario
