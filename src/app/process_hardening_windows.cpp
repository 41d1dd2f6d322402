#include "app/process_hardening.h"

#include <windows.h>

namespace inventario {

namespace {

// Ends a crashed process at once, so that Windows Error Reporting, which runs when no filter has
// handled the exception, neither takes a dump of the memory (password included) nor shows a
// dialog that keeps the process alive.
LONG WINAPI end_without_report(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void harden_process()
{
    // No crash or missing-drive dialog box: an unattended console must not wait on a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&end_without_report);
}

} // namespace inventario
