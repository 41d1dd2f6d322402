#include <windows.h>

#include "base/text.h"
#include "process_test_support.h"

namespace inventario::testing {

const std::string_view k_cpu_name_command_line = "\"wmic\" cpu get name";

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string utf16 = to_utf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

} // namespace

std::optional<std::string> get_environment(const std::string& name)
{
    const std::wstring wide_name = wide(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    return from_utf16(std::u16string(value.begin(), value.end()));
}

// SetEnvironmentVariableW, not the C runtime's copy, is what CreateProcessW passes on.
void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
}

std::vector<std::string> environment_entries()
{
    wchar_t* block = GetEnvironmentStringsW();
    std::vector<std::string> entries;
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';) {
        const std::wstring_view text{entry};
        entries.push_back(from_utf16(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size())));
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

} // namespace inventario::testing
