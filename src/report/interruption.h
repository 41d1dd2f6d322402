#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/cancellation.h"
#include "base/failure.h"

namespace inventario {

enum class InterruptionCause {
    signal,     // Ctrl+C, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break, closing the console
    time_limit, // the report's time limit passed
};

// What ended the report from outside before its end.
struct Interruption {
    InterruptionCause cause;
    std::string name; // "SIGINT", "Ctrl+C", ...
};

// While it lives, the interruptions of the process end the report at once: the first one is
// recorded, the watched socket is shut down so that a read waiting on the server returns, and
// the named temporary files are removed, all from the handler itself, so that nothing is left
// even when the run is held elsewhere or a second signal ends the process: after the first, the
// next ends it with the signal's default action. The guard's cancellation is requested too, which
// the login's waits watch. The run notices the interruption, removes what is left and ends.
class InterruptionGuard {
public:
    // Installs the handlers and arms the time limit; one guard at a time.
    static std::expected<InterruptionGuard, Failure> install(std::chrono::seconds time_limit);

    InterruptionGuard(InterruptionGuard&& other) noexcept
        : owner_{std::exchange(other.owner_, false)}, cancellation_{std::move(other.cancellation_)}
    {
    }
    InterruptionGuard& operator=(InterruptionGuard&&) = delete;
    // Restores the previous handlers and forgets the interruption.
    ~InterruptionGuard();

    // Requested by the first interruption, for waits that cannot be woken otherwise.
    const Cancellation& cancellation() const { return *cancellation_; }

private:
    explicit InterruptionGuard(std::unique_ptr<Cancellation> cancellation)
        : cancellation_{std::move(cancellation)}
    {
    }
    bool owner_ = true;
    std::unique_ptr<Cancellation> cancellation_;
};

// The first interruption since the guard was installed, if any.
std::optional<Interruption> interruption();

// While it lives, an interruption shuts the socket down (a descriptor or a SOCKET).
class WatchedSocket {
public:
    explicit WatchedSocket(std::intptr_t socket);
    WatchedSocket(const WatchedSocket&) = delete;
    WatchedSocket& operator=(const WatchedSocket&) = delete;
    ~WatchedSocket();
};

// While it lives, an interruption removes the file of that name; false from watching() when
// every place for a name is taken. (On Windows a temporary file goes with its handle instead.)
class RemovedOnInterruption {
public:
    explicit RemovedOnInterruption(const std::filesystem::path& path);
    RemovedOnInterruption(const RemovedOnInterruption&) = delete;
    RemovedOnInterruption& operator=(const RemovedOnInterruption&) = delete;
    ~RemovedOnInterruption();

    bool watching() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

} // namespace inventario
