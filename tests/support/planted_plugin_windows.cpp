// A library planted where a careless loader would find it: under the name of a login method that a
// server may ask for, or under the name of a system DLL beside the executables. Loading it is the
// fault: its start-up code appends its own path to the file named by %INVENTARIO_PLANTED_MARKER%.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    char marker[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("INVENTARIO_PLANTED_MARKER", marker, MAX_PATH);
    if (reason == DLL_PROCESS_ATTACH && length > 0 && length < MAX_PATH) {
        char line[MAX_PATH + 1];
        const DWORD name_length = GetModuleFileNameA(instance, line, MAX_PATH);
        line[name_length] = '\n';
        const HANDLE file = CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line, name_length + 1, &written, nullptr);
            CloseHandle(file);
        }
    }
    return TRUE;
}

// Every function that a stand-in of a system DLL exports: a program that got this far uses a
// planted DLL, and ends at once rather than go on with made-up results.
extern "C" void stand_in_called()
{
    TerminateProcess(GetCurrentProcess(), 86);
}
