// A library planted under the name of a login method that a server may ask for. Loading it is
// the fault: its start-up code leaves a mark in the file named by $INVENTARIO_PLANTED_MARKER.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leave_mark()
{
    if (const char* marker = std::getenv("INVENTARIO_PLANTED_MARKER")) {
        if (std::FILE* file = std::fopen(marker, "a")) {
            std::fputs("loaded\n", file);
            std::fclose(file);
        }
    }
}

} // namespace
