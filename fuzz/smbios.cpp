// The provider's SMBIOS walker over arbitrary tables: no crash, an error names an offset inside
// the table, and each memory device size is a whole number of KiB, no more devices than
// the table has room for.

#include <cstddef>
#include <cstdint>
#include <span>

#include "require.h"
#include "wmic_provider/smbios.h"

using inventario_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto table = std::as_bytes(std::span{data, size});
    const auto sizes = wmic_provider::memory_device_sizes(table);
    if (!sizes) {
        require(sizes.error().offset < size, "an error names an offset inside the table");
        require(!wmic_provider::describe(sizes.error()).empty(), "an error has a text");
        return 0;
    }
    // A memory device with a size field takes at least 14 formatted bytes and two NUL bytes.
    require(sizes->size() <= size / 16, "no more devices than the table has room for");
    for (const std::uint64_t bytes : *sizes) {
        require(bytes > 0 && bytes % 1024 == 0, "a size is a positive whole number of KiB");
    }
    return 0;
}
