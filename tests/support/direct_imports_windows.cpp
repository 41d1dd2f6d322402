// Imports one function of each delay-loaded system DLL the ordinary way, as our executables did
// before, and calls none: the loader alone decides which file of each name it loads at start.
#define SECURITY_WIN32
#include <windows.h>

#include <bcrypt.h>
#include <security.h>
#include <wincrypt.h>

int main()
{
    // Taking the addresses makes the linker keep the imports.
    const void* volatile imports[] = {reinterpret_cast<const void*>(&BCryptGenRandom),
                                      reinterpret_cast<const void*>(&CertOpenStore),
                                      reinterpret_cast<const void*>(&GetUserNameExW)};
    return imports[0] != nullptr && imports[1] != nullptr && imports[2] != nullptr ? 0 : 1;
}
