// Writes a line, starts a copy of itself that inherits its standard handles and lingers, and
// ends at once: the grandchild keeps the pipes of whoever captures this program open.
#include <windows.h>

#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "linger") == 0) {
        Sleep(8000);
        return 0;
    }
    const char line[] = "parent output\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, nullptr);

    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        return 2;
    }
    std::wstring command_line = L"\"" + std::wstring(self) + L"\" linger";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return 3;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}
