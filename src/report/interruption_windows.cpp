#include "report/interruption.h"

#include <windows.h>
#include <winsock2.h>

#include "base/os_error.h"
#include "report/interruption_platform.h"

namespace inventario {

namespace {

enum Cause : int { k_none, k_ctrl_c, k_ctrl_break, k_console_closed, k_session_end, k_time };

// The timer of the time limit, which only the run touches.
HANDLE g_timer = nullptr;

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

std::expected<void, Failure> install_interruption_handlers()
{
    if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
        return std::unexpected(last_os_failure());
    }
    return {};
}

void restore_interruption_handlers()
{
    SetConsoleCtrlHandler(on_console_event, FALSE);
}

std::expected<void, Failure> start_time_limit(std::chrono::seconds limit)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
    if (!CreateTimerQueueTimer(&g_timer, nullptr, on_time_limit, nullptr,
                               static_cast<DWORD>(milliseconds.count()), 0, WT_EXECUTEONLYONCE)) {
        return std::unexpected(last_os_failure());
    }
    return {};
}

void stop_time_limit()
{
    // Waits for a callback that is running.
    DeleteTimerQueueTimer(nullptr, g_timer, INVALID_HANDLE_VALUE);
    g_timer = nullptr;
}

void shut_down_watched_socket(std::intptr_t socket)
{
    // As Connector/C's own cancel does: the socket's wait returns at once.
    shutdown(static_cast<SOCKET>(socket), SD_BOTH);
    CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
}

std::optional<Interruption> interruption()
{
    switch (g_interruption.cause.load()) {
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

// A temporary file on Windows is pending deletion while open (replacement_file_windows.cpp):
// there is no name to remove.
RemovedOnInterruption::RemovedOnInterruption(const std::filesystem::path&) {}

RemovedOnInterruption::~RemovedOnInterruption() = default;

} // namespace inventario
