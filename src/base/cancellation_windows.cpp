/*
 * Backs the cancellation with one manual-reset event that serves as both the wait and the signal
 * handle, so the destructor closes it once.
 */
#include "base/cancellation.h"

#include <windows.h>

#include "base/os_error.h"

namespace inventario {

std::expected<std::unique_ptr<Cancellation>, Failure> Cancellation::create()
{
    // Manual reset: once set, every later wait sees it.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        return std::unexpected(last_os_failure());
    }
    const auto handle = reinterpret_cast<std::intptr_t>(event);
    return std::unique_ptr<Cancellation>{new Cancellation{handle, handle}};
}

Cancellation::~Cancellation()
{
    CloseHandle(reinterpret_cast<HANDLE>(wait_handle_));
}

void Cancellation::request() noexcept
{
    // Only the first request sets the event, and it is never reset, so handle() stays signalled.
    if (!requested_.exchange(true)) {
        SetEvent(reinterpret_cast<HANDLE>(signal_handle_));
    }
}

} // namespace inventario
