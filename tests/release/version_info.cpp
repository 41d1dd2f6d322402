// Prints what Windows itself reads from an executable's resources, as UTF-8 "key=value" lines:
// the fixed file and product versions, the translation, each string of the version information,
// and the manifest (resource 1 of type RT_MANIFEST) after a line "manifest:".
//   version_info FILE
// Exit status 1 when the file has no version information or no manifest.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string utf8(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// Standard output in binary mode, so that no line feed becomes CR LF.
void put(std::string_view text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

std::string dotted(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

bool print_version_info(const wchar_t* file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) {
        put("error=no version information\n");
        return false;
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file, 0, size, data.data())) {
        put("error=GetFileVersionInfoW failed\n");
        return false;
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        put("error=no fixed file information\n");
        return false;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    put("fixed.signature=" + std::to_string(fixed->dwSignature) + "\n");
    put("fixed.file_version=" + dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + "\n");
    put("fixed.product_version=" + dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS) +
        "\n");
    put("fixed.file_type=" + std::to_string(fixed->dwFileType) + "\n");

    struct Translation {
        WORD language;
        WORD code_page;
    };
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation)) {
        put("error=no translation\n");
        return false;
    }
    const auto* translation = static_cast<const Translation*>(value);
    wchar_t language[16];
    swprintf(language, 16, L"%04X%04X", translation->language, translation->code_page);
    put("translation=" + utf8(language) + "\n");
    const std::wstring block = std::wstring(L"\\StringFileInfo\\") + language + L"\\";
    for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                               L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        const std::wstring path = block + key;
        if (VerQueryValueW(data.data(), path.c_str(), &value, &length)) {
            // length counts the terminating null when there is one.
            std::wstring_view text(static_cast<const wchar_t*>(value), length);
            if (!text.empty() && text.back() == L'\0') {
                text.remove_suffix(1);
            }
            put("string." + utf8(key) + "=" + utf8(text) + "\n");
        }
    }
    return true;
}

bool print_manifest(const wchar_t* file)
{
    HMODULE module =
        LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        put("error=LoadLibraryExW failed\n");
        return false;
    }
    bool found = false;
    if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const DWORD size = SizeofResource(module, resource);
        HGLOBAL loaded = LoadResource(module, resource);
        if (const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr) {
            put("manifest:\n");
            put(std::string_view(static_cast<const char*>(bytes), size));
            found = true;
        }
    }
    if (!found) {
        put("error=no manifest\n");
    }
    FreeLibrary(module);
    return found;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        put("usage: version_info FILE\n");
        return 2;
    }
    const bool version = print_version_info(argv[1]);
    const bool manifest = print_manifest(argv[1]);
    return version && manifest ? 0 : 1;
}
