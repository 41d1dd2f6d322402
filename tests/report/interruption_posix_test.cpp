/*
 * Tests the POSIX side of the interruption guard by raising real signals, or by letting its time
 * limit run out, while a guard is installed. Each test installs an InterruptionGuard and registers
 * the report's end of a socket pair through WatchedSocket, and in the first test also a file
 * through RemovedOnInterruption. It then checks three things: that the socket was shut down, so a
 * blocked read sees end of stream; that only the registered file is gone; and what interruption()
 * reports. Only one guard may be installed at a time, and a signal that was ignored before the
 * guard existed stays ignored.
 */
#include "report/interruption.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::TempFolder;
using testing::write_file;

// A connected pair of sockets: the first stands for the report's connection.
struct SocketPair {
    int ends[2] = {-1, -1};
    // A failed socketpair records a test failure but still builds the object, leaving both ends at
    // -1.
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~SocketPair()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

TEST(Interruption, ASignalShutsTheSocketAndRemovesTheNamedFiles)
{
    // Every pass builds its own folder, guard, socket pair and removal, so all of them end before
    // the next signal is raised.
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        const TempFolder folder;
        const std::filesystem::path temporary = folder.path() / "inventario.html.parcial-x";
        const std::filesystem::path kept = folder.path() / "inventario.html";
        write_file(temporary, "filas");
        write_file(kept, "anterior");
        auto guard = InterruptionGuard::install(std::chrono::seconds{60});
        ASSERT_TRUE(guard.has_value()) << describe(guard.error());
        // While the first guard lives, a second install fails, so a single guard owns the
        // handlers.
        EXPECT_FALSE(InterruptionGuard::install(std::chrono::seconds{60}));
        const SocketPair pair;
        const WatchedSocket watched{pair.ends[0]};
        const RemovedOnInterruption removed{temporary};
        ASSERT_TRUE(removed.watching());
        EXPECT_FALSE(interruption());
        EXPECT_FALSE(guard->cancellation().requested());
        // Polling the cancellation handle with a zero timeout returns 0 while nothing is pending
        // and 1 once the handle is readable.
        pollfd cancellation{static_cast<int>(guard->cancellation().handle()), POLLIN, 0};
        EXPECT_EQ(::poll(&cancellation, 1, 0), 0) << "the cancellation is ready before a signal";

        ASSERT_EQ(::raise(number), 0);
        // What the login's waits watch is ready, and stays so.
        EXPECT_TRUE(guard->cancellation().requested());
        // The handle is polled twice to show that a wait does not consume its readiness.
        for (int wait = 0; wait < 2; ++wait) {
            EXPECT_EQ(::poll(&cancellation, 1, 0), 1) << "the cancellation is not ready";
        }
        const auto seen = interruption();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->cause, InterruptionCause::signal);
        EXPECT_EQ(seen->name, number == SIGINT    ? "SIGINT"
                              : number == SIGTERM ? "SIGTERM"
                                                  : "SIGHUP");
        char byte = 0;
        // recv returning 0 on the report's end means end of stream, which only the guard's
        // shutdown gives here, since the peer stays open.
        EXPECT_EQ(::recv(pair.ends[0], &byte, 1, 0), 0) << "the socket was not shut down";
        EXPECT_FALSE(std::filesystem::exists(temporary));
        // The file that was never registered survives, even though it shares the folder.
        EXPECT_TRUE(std::filesystem::exists(kept));
    }
    // Each guard's end forgot its signal.
    EXPECT_FALSE(interruption());
}

TEST(Interruption, ASignalIgnoredFromTheStartStaysIgnored)
{
    // As nohup leaves SIGHUP, and a shell SIGINT for a job in the background.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    // SIGHUP is ignored before the guard is installed, and the old disposition is kept so it can
    // be put back.
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &old), 0);
    {
        auto guard = InterruptionGuard::install(std::chrono::seconds{60});
        ASSERT_TRUE(guard.has_value()) << describe(guard.error());
        // The raised SIGHUP is dropped because it is ignored, so no interruption is recorded.
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_FALSE(interruption());
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGHUP, &old, &after), 0);
    // Restoring hands back the disposition the guard's end left, which is still SIG_IGN rather
    // than the default.
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST(Interruption, TheTimeLimitEndsAReadThatWaitsForEver)
{
    // A one-second limit keeps the test short; the bounds below allow for timer slack.
    auto guard = InterruptionGuard::install(std::chrono::seconds{1});
    ASSERT_TRUE(guard.has_value()) << describe(guard.error());
    const SocketPair pair;
    const WatchedSocket watched{pair.ends[0]};
    const auto started = std::chrono::steady_clock::now();
    char byte = 0;
    // The peer never writes: only the time limit's shutdown ends this read.
    ssize_t read = -1;
    do {
        read = ::recv(pair.ends[0], &byte, 1, 0);
    } while (read < 0 && errno == EINTR);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(read, 0);
    EXPECT_GE(elapsed, std::chrono::milliseconds{900});
    EXPECT_LT(elapsed, std::chrono::seconds{5});
    const auto seen = interruption();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->cause, InterruptionCause::time_limit);
}

} // namespace
} // namespace inventario
