#include "planted_library.h"
#include "test_environment.h"

#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

namespace inventario::testing {

std::filesystem::path planted_library_name()
{
    return "evilplug.dll";
}

std::vector<std::filesystem::path> system_library_stand_ins()
{
    std::vector<std::filesystem::path> stand_ins;
    for (const auto& entry :
         std::filesystem::directory_iterator(test_bin_folder().parent_path() / "stand-ins")) {
        if (entry.path().extension() == ".dll") {
            stand_ins.push_back(entry.path());
        }
    }
    return stand_ins;
}

bool load_library(const std::filesystem::path& path)
{
    return LoadLibraryW(path.c_str()) != nullptr;
}

bool trust_root_certificate(const std::filesystem::path& pem)
{
    if (!running_under_wine()) {
        return false; // a real machine's store is not a test's to change
    }
    const std::string text = read_file(pem);
    DWORD size = 0;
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
    const bool added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added;
}

} // namespace inventario::testing
