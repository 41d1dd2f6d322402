#include "report/interruption.h"

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <utility>

#include "base/os_error.h"

namespace inventario {

namespace {

constexpr std::array k_signals{SIGINT, SIGTERM, SIGHUP};

// A temporary file's name that the handler removes; the path is written before the slot is
// marked used and read by the handler only while it is.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};

// The state that the handlers share with the run: the one kind of global state there is, since
// a signal handler has nothing else to reach. Lock-free atomics only, as a handler may touch.
struct HandlerState {
    std::atomic<bool> installed{false};
    std::atomic<int> cause{0}; // the first signal, SIGALRM for the time limit; 0 for none
    std::atomic<int> socket{-1};
    std::atomic<Cancellation*> cancellation{nullptr};
    std::array<Slot, 4> slots;
    std::array<struct sigaction, k_signals.size() + 1> previous{};
};
HandlerState g_state;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<Cancellation*>::is_always_lock_free);

// Async-signal-safe: atomics, shutdown and unlink.
extern "C" void on_interruption(int number)
{
    const int saved_errno = errno;
    int none = 0;
    g_state.cause.compare_exchange_strong(none, number);
    if (const int socket = g_state.socket.load(); socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
    }
    if (Cancellation* cancellation = g_state.cancellation.load()) {
        cancellation->request();
    }
    for (Slot& slot : g_state.slots) {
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
        ::sigaction(number, &g_state.previous[i], nullptr);
    }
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
    g_state.cause = 0;
    g_state.cancellation = cancellation->get();
    for (std::size_t i = 0; i <= k_signals.size(); ++i) {
        const bool alarm = i == k_signals.size();
        struct sigaction action {};
        action.sa_handler = on_interruption;
        sigemptyset(&action.sa_mask);
        // Restarted calls elsewhere (file writes) go on; the socket's wait returns once it is
        // shut down. A second Ctrl+C ends the process at once.
        action.sa_flags = SA_RESTART | (alarm ? 0 : SA_RESETHAND);
        const int number = alarm ? SIGALRM : k_signals[i];
        if (::sigaction(number, nullptr, &g_state.previous[i]) != 0) {
            const Failure failure = last_os_failure();
            restore_handlers(i);
            g_state.cancellation = nullptr;
            g_state.installed = false;
            return std::unexpected(failure);
        }
        // A signal ignored from the start (nohup, a shell's background job) stays ignored.
        if (!alarm && g_state.previous[i].sa_handler == SIG_IGN) {
            continue;
        }
        if (::sigaction(number, &action, nullptr) != 0) {
            const Failure failure = last_os_failure();
            restore_handlers(i);
            g_state.cancellation = nullptr;
            g_state.installed = false;
            return std::unexpected(failure);
        }
    }
    if (!set_timer(time_limit)) {
        const Failure failure = last_os_failure();
        restore_handlers(k_signals.size() + 1);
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
    set_timer(std::chrono::seconds{0});
    restore_handlers(k_signals.size() + 1);
    g_state.cancellation = nullptr;
    g_state.cause = 0;
    g_state.installed = false;
}

std::optional<Interruption> interruption()
{
    const int number = g_state.cause.load();
    if (number == 0) {
        return std::nullopt;
    }
    if (number == SIGALRM) {
        return Interruption{InterruptionCause::time_limit, "SIGALRM"};
    }
    const char* name = number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "SIGHUP";
    return Interruption{InterruptionCause::signal, name};
}

WatchedSocket::WatchedSocket(std::intptr_t socket)
{
    g_state.socket = static_cast<int>(socket);
}

WatchedSocket::~WatchedSocket()
{
    g_state.socket = -1;
}

RemovedOnInterruption::RemovedOnInterruption(const std::filesystem::path& path)
{
    const std::string& name = path.native();
    if (name.size() >= PATH_MAX) {
        return;
    }
    for (std::size_t i = 0; i < g_state.slots.size(); ++i) {
        Slot& slot = g_state.slots[i];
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
        g_state.slots[static_cast<std::size_t>(slot_)].used = false;
    }
}

} // namespace inventario
