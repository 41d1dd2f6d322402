// A library planted under the name of a login method that a server may ask for. Loading it is
// the fault: its start-up code leaves a mark in the file named by %INVENTARIO_PLANTED_MARKER%.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    char marker[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("INVENTARIO_PLANTED_MARKER", marker, MAX_PATH);
    if (reason == DLL_PROCESS_ATTACH && length > 0 && length < MAX_PATH) {
        const HANDLE file = CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, "loaded\n", 7, &written, nullptr);
            CloseHandle(file);
        }
    }
    return TRUE;
}
