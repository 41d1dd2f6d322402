/*
 * Windows versions of the planted-library helpers. Environment changes go into both the C runtime
 * copy and the process block. Wine is detected through an ntdll export. A PEM certificate is
 * decoded and added to the local-machine root store only under Wine.
 */
#include "planted_library.h"

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <vector>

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
    // GetModuleFileNameW's returned length excludes the terminating null, so the wstring holds
    // exactly the path characters.
    return std::filesystem::path{std::wstring{path, length}}.parent_path();
}

// Connector/C reads variables through the C runtime (getenv) and LoadLibrary reads PATH from the
// process environment: both get the value.
void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    // An empty value makes _putenv_s remove the variable from the C runtime copy, and a null
    // pointer does the same for SetEnvironmentVariableA.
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
    // wine_get_version is looked up by name in the loaded ntdll, so its presence is what marks a
    // Wine run.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool trust_root_certificate(const std::filesystem::path& pem)
{
    if (!running_under_wine()) {
        return false; // a real machine's store is not a test's to change
    }
    std::ifstream in{pem, std::ios::binary};
    const std::string text{std::istreambuf_iterator<char>{in}, {}};
    DWORD size = 0;
    // The first call passes a null buffer and only reports the DER size in size. The second call
    // fills a buffer of that size.
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        return false;
    }
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()),
                              CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) {
        return false;
    }
    const HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (store == nullptr) {
        return false;
    }
    // CERT_STORE_ADD_REPLACE_EXISTING lets a repeated call with the same certificate succeed
    // rather than fail as a duplicate.
    const bool added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added;
}

} // namespace inventario::testing
