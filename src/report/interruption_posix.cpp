#include "report/interruption.h"

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>

#include "base/os_error.h"
#include "report/interruption_platform.h"

namespace inventario {

namespace {

constexpr std::array k_signals{SIGINT, SIGTERM, SIGHUP};

// A temporary file's name that the handler removes; the path is written before the slot is
// marked used and read by the handler only while it is.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};

// The platform's part of the handler's state (interruption_platform.h): the names that the
// handler removes and the handlers it replaced.
struct PosixState {
    std::array<Slot, 4> slots;
    std::array<struct sigaction, k_signals.size() + 1> previous{};
};
PosixState g_posix;

// Async-signal-safe: atomics, shutdown and unlink.
extern "C" void on_interruption(int number)
{
    const int saved_errno = errno;
    interrupt(number);
    for (Slot& slot : g_posix.slots) {
        if (slot.used.load()) {
            ::unlink(slot.path);
        }
    }
    errno = saved_errno;
}

bool set_timer(std::chrono::seconds limit)
{
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(limit.count());
    return ::setitimer(ITIMER_REAL, &timer, nullptr) == 0;
}

void restore_handlers(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const int number = i < k_signals.size() ? k_signals[i] : SIGALRM;
        ::sigaction(number, &g_posix.previous[i], nullptr);
    }
}

} // namespace

std::expected<void, Failure> install_interruption_handlers()
{
    for (std::size_t i = 0; i <= k_signals.size(); ++i) {
        const bool alarm = i == k_signals.size();
        struct sigaction action {};
        action.sa_handler = on_interruption;
        sigemptyset(&action.sa_mask);
        // Restarted calls elsewhere (file writes) go on; the socket's wait returns once it is
        // shut down. A second Ctrl+C ends the process at once.
        action.sa_flags = SA_RESTART | (alarm ? 0 : SA_RESETHAND);
        const int number = alarm ? SIGALRM : k_signals[i];
        if (::sigaction(number, nullptr, &g_posix.previous[i]) != 0) {
            const Failure failure = last_os_failure();
            restore_handlers(i);
            return std::unexpected(failure);
        }
        // A signal ignored from the start (nohup, a shell's background job) stays ignored.
        if (!alarm && g_posix.previous[i].sa_handler == SIG_IGN) {
            continue;
        }
        if (::sigaction(number, &action, nullptr) != 0) {
            const Failure failure = last_os_failure();
            restore_handlers(i);
            return std::unexpected(failure);
        }
    }
    return {};
}

void restore_interruption_handlers()
{
    restore_handlers(k_signals.size() + 1);
}

std::expected<void, Failure> start_time_limit(std::chrono::seconds limit)
{
    if (!set_timer(limit)) {
        return std::unexpected(last_os_failure());
    }
    return {};
}

void stop_time_limit()
{
    set_timer(std::chrono::seconds{0});
}

void shut_down_watched_socket(std::intptr_t socket)
{
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

std::optional<Interruption> interruption()
{
    const int number = g_interruption.cause.load();
    if (number == 0) {
        return std::nullopt;
    }
    if (number == SIGALRM) {
        return Interruption{InterruptionCause::time_limit, "SIGALRM"};
    }
    const char* name = number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "SIGHUP";
    return Interruption{InterruptionCause::signal, name};
}

RemovedOnInterruption::RemovedOnInterruption(const std::filesystem::path& path)
{
    const std::string& name = path.native();
    if (name.size() >= PATH_MAX) {
        return;
    }
    for (std::size_t i = 0; i < g_posix.slots.size(); ++i) {
        Slot& slot = g_posix.slots[i];
        if (slot.used.load()) {
            continue;
        }
        std::memcpy(slot.path, name.c_str(), name.size() + 1);
        slot.used = true;
        slot_ = static_cast<int>(i);
        return;
    }
}

RemovedOnInterruption::~RemovedOnInterruption()
{
    if (slot_ >= 0) {
        g_posix.slots[static_cast<std::size_t>(slot_)].used = false;
    }
}

} // namespace inventario
