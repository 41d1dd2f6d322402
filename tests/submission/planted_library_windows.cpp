#include "planted_library.h"

#include <windows.h>

#include <cstdlib>

namespace inventario::testing {

std::filesystem::path planted_library_name()
{
    return "evilplug.dll";
}

std::filesystem::path test_program_folder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path{std::wstring{path, length}}.parent_path();
}

// Connector/C reads variables through the C runtime (getenv) and LoadLibrary reads PATH from the
// process environment: both get the value.
void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    _putenv_s(name.c_str(), value ? value->c_str() : "");
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

bool load_library(const std::filesystem::path& path)
{
    return LoadLibraryW(path.c_str()) != nullptr;
}

char path_separator()
{
    return ';';
}

bool running_under_wine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace inventario::testing
