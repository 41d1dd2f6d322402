#include "app/process_hardening.h"

#include <csignal>
#include <sys/prctl.h>

namespace inventario {

void harden_process()
{
    // The process holds the database password: a core file or a ptrace by another process of
    // the same user would hand it over. The flag goes back to normal in each wmic child at exec.
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Started with SIGCHLD ignored (some service managers and shells do that), the kernel reaps
    // every child at once and waiting for wmic fails with ECHILD.
    std::signal(SIGCHLD, SIG_DFL);
}

} // namespace inventario
