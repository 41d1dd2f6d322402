#include "report/interruption.h"

#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <utility>

#include "base/os_error.h"

namespace inventario {

namespace {

enum Cause : int { k_none, k_ctrl_c, k_ctrl_break, k_console_closed, k_session_end, k_time };

// The state that the console handler (on a thread of its own) and the timer's callback share
// with the run: the one kind of global state there is, since neither has anything else to reach.
struct HandlerState {
    std::atomic<bool> installed{false};
    std::atomic<int> cause{k_none};
    std::atomic<std::intptr_t> socket{-1};
    std::atomic<Cancellation*> cancellation{nullptr};
    HANDLE timer = nullptr;
};
HandlerState g_state;

void interrupt(int cause)
{
    int none = k_none;
    g_state.cause.compare_exchange_strong(none, cause);
    if (const std::intptr_t socket = g_state.socket.load(); socket != -1) {
        // As Connector/C's own cancel does: the socket's wait returns at once.
        shutdown(static_cast<SOCKET>(socket), SD_BOTH);
        CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
    }
    if (Cancellation* cancellation = g_state.cancellation.load()) {
        cancellation->request();
    }
}

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        interrupt(k_ctrl_c);
        return TRUE;
    case CTRL_BREAK_EVENT:
        interrupt(k_ctrl_break);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process once this returns; the temporary files, pending
        // deletion, go with their handles.
        interrupt(k_console_closed);
        return TRUE;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        interrupt(k_session_end);
        return TRUE;
    default:
        return FALSE;
    }
}

void CALLBACK on_time_limit(void*, BOOLEAN)
{
    interrupt(k_time);
}

} // namespace

std::expected<InterruptionGuard, Failure>
InterruptionGuard::install(std::chrono::seconds time_limit)
{
    if (g_state.installed.exchange(true)) {
        return std::unexpected(Failure{FailureKind::invalid_data, 0, "a guard is installed"});
    }
    auto cancellation = Cancellation::create();
    if (!cancellation) {
        g_state.installed = false;
        return std::unexpected(std::move(cancellation.error()));
    }
    g_state.cause = k_none;
    g_state.cancellation = cancellation->get();
    if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
        const Failure failure = last_os_failure();
        g_state.cancellation = nullptr;
        g_state.installed = false;
        return std::unexpected(failure);
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time_limit);
    if (!CreateTimerQueueTimer(&g_state.timer, nullptr, on_time_limit, nullptr,
                               static_cast<DWORD>(milliseconds.count()), 0, WT_EXECUTEONLYONCE)) {
        const Failure failure = last_os_failure();
        SetConsoleCtrlHandler(on_console_event, FALSE);
        g_state.cancellation = nullptr;
        g_state.installed = false;
        return std::unexpected(failure);
    }
    return InterruptionGuard{std::move(*cancellation)};
}

InterruptionGuard::~InterruptionGuard()
{
    if (!owner_) {
        return;
    }
    // Waits for a callback that is running.
    DeleteTimerQueueTimer(nullptr, g_state.timer, INVALID_HANDLE_VALUE);
    g_state.timer = nullptr;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    g_state.cancellation = nullptr;
    g_state.cause = k_none;
    g_state.installed = false;
}

std::optional<Interruption> interruption()
{
    switch (g_state.cause.load()) {
    case k_ctrl_c:
        return Interruption{InterruptionCause::signal, "Ctrl+C"};
    case k_ctrl_break:
        return Interruption{InterruptionCause::signal, "Ctrl+Break"};
    case k_console_closed:
        return Interruption{InterruptionCause::signal, "cierre de la consola"};
    case k_session_end:
        return Interruption{InterruptionCause::signal, "fin de la sesión"};
    case k_time:
        return Interruption{InterruptionCause::time_limit, "temporizador"};
    default:
        return std::nullopt;
    }
}

WatchedSocket::WatchedSocket(std::intptr_t socket)
{
    g_state.socket = socket;
}

WatchedSocket::~WatchedSocket()
{
    g_state.socket = -1;
}

// A temporary file on Windows is pending deletion while open (replacement_file_windows.cpp):
// there is no name to remove.
RemovedOnInterruption::RemovedOnInterruption(const std::filesystem::path&) {}

RemovedOnInterruption::~RemovedOnInterruption() = default;

} // namespace inventario
