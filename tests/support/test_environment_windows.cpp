#include <windows.h>
#include <winsock2.h>

// After windows.h, whose types it uses.
#include <psapi.h>

#include <cstdlib>

#include "base/text.h"
#include "test_environment.h"

namespace inventario::testing {

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string utf16 = to_utf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string narrow(std::wstring_view text)
{
    return from_utf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

} // namespace

// The process environment is what CreateProcessW passes on and LoadLibrary reads PATH from;
// Connector/C reads variables through the C runtime's copy (getenv). Both get the value, the
// process environment last, since the C runtime drops a variable set to "".
void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    const std::wstring wide_name = wide(name);
    const std::wstring wide_value = value ? wide(*value) : std::wstring();
    _wputenv_s(wide_name.c_str(), wide_value.c_str());
    SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
}

std::vector<std::string> environment_entries()
{
    wchar_t* block = GetEnvironmentStringsW();
    std::vector<std::string> entries;
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';) {
        const std::wstring_view text{entry};
        entries.push_back(narrow(text));
        entry += text.size() + 1;
    }
    if (block != nullptr) {
        FreeEnvironmentStringsW(block);
    }
    return entries;
}

std::string executable_name(std::string_view program)
{
    return std::string(program) + ".exe";
}

const std::string_view k_cpu_name_command_line = "\"wmic\" cpu get name";

char path_separator()
{
    return ';';
}

std::uint64_t peak_resident_bytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

bool running_under_wine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool posix_processes()
{
    return false;
}

int connection_refused_code()
{
    return WSAECONNREFUSED;
}

int folder_read_error_code()
{
    return ERROR_ACCESS_DENIED;
}

std::optional<unsigned> ansi_code_page()
{
    return GetACP();
}

std::filesystem::path null_device()
{
    return L"NUL";
}

bool make_fifo(const std::filesystem::path&)
{
    return false;
}

std::string system_message(int code)
{
    wchar_t buffer[2048];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, buffer, 2048, nullptr);
    if (length >= 2 && buffer[length - 2] == L'\r' && buffer[length - 1] == L'\n') {
        length -= 2;
    }
    return narrow(std::wstring_view(buffer, length));
}

} // namespace inventario::testing
