#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string_view>

#include "base/environment.h"
#include "base/text.h"
#include "fake_wmic.h"

namespace fake_wmic {

// The C runtime's text mode would turn each line feed into CR LF and stop at a Ctrl-Z.
void use_binary_output()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// argv has been split and converted to the ANSI code page; the raw line is what the parent built.
std::string received_command_line(int, char**)
{
    return inventario::from_utf16(reinterpret_cast<const char16_t*>(GetCommandLineW()));
}

// The block itself, not the C runtime's copy, shows the order and the case that the parent gave.
std::string received_environment()
{
    wchar_t* block = GetEnvironmentStringsW();
    std::string entries;
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';) {
        const std::wstring_view text{entry};
        entries += inventario::from_utf16(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
        entries += '\n';
        entry += text.size() + 1;
    }
    if (block != nullptr) {
        FreeEnvironmentStringsW(block);
    }
    return entries;
}

std::optional<std::filesystem::path> control_folder()
{
    auto folder = inventario::native_environment_variable("FAKE_WMIC_DIR");
    if (!folder || folder->empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*folder));
}

} // namespace fake_wmic
