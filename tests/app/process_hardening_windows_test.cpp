#include "app/process_hardening.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace inventario {
namespace {

constexpr UINT k_no_dialogs = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX;

// In a child of its own, since it changes the whole process.
TEST(HardenProcessDeathTest, TurnsOffErrorDialogsAndEndsACrashWithoutAReport)
{
    EXPECT_EXIT(
        {
            harden_process();
            if ((GetErrorMode() & k_no_dialogs) != k_no_dialogs) {
                std::_Exit(1);
            }
            // An access violation reaches the filter, which ends the process with its code
            // before Windows Error Reporting (under Wine: its debugger) is asked.
            RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "");
}

} // namespace
} // namespace inventario
