#include "base/ansi_code_page.h"

#include <windows.h>

#include <climits>

#include "base/text.h"

namespace inventario {

namespace {

// The UTF-16 text of bytes in the code page; nullopt when they are no text in it.
std::optional<std::wstring> wide_text(UINT code_page, DWORD flags, std::string_view bytes)
{
    if (bytes.empty()) {
        return std::wstring();
    }
    if (bytes.size() > INT_MAX) {
        return std::nullopt;
    }
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data(), length) != length) {
        return std::nullopt;
    }
    return wide;
}

} // namespace

std::optional<std::string> from_ansi_code_page(std::string_view bytes)
{
    const UINT code_page = GetACP();
    // With UTF-8 as the system's code page ("Beta: Unicode UTF-8" in the region settings) there
    // is no other reading of bytes that are not UTF-8.
    if (code_page == CP_UTF8) {
        return std::nullopt;
    }
    const auto wide = wide_text(code_page, MB_ERR_INVALID_CHARS, bytes);
    if (!wide) {
        return std::nullopt;
    }
    return from_utf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide->data()), wide->size()));
}

std::filesystem::path narrow_file_name(std::string_view name)
{
    // As CreateFileA converts it; a byte that the code page lacks becomes its default character.
    return std::filesystem::path(wide_text(CP_ACP, 0, name).value_or(std::wstring()));
}

} // namespace inventario
