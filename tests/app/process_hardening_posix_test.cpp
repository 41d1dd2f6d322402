#include "app/process_hardening.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace inventario {
namespace {

// In a child of its own, since it changes the whole process.
TEST(HardenProcessDeathTest, MakesTheProcessUndumpableAndRestoresSigchld)
{
    EXPECT_EXIT(
        {
            std::signal(SIGCHLD, SIG_IGN);
            if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) {
                std::_Exit(2); // the check below would prove nothing
            }
            harden_process();
            struct sigaction action {};
            sigaction(SIGCHLD, nullptr, &action);
            const bool undumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
            std::_Exit(undumpable && action.sa_handler == SIG_DFL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace inventario
