#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace wmic_provider {

// Why an SMBIOS structure table could not be walked.
enum class SmbiosFault {
    truncated_header,
    bad_length,
    truncated_structure,
    unterminated_strings,
};

// A fault and the offset of the structure where it was met.
struct SmbiosError {
    SmbiosFault fault;
    std::size_t offset;
};

// One line of text for the error.
std::string describe(const SmbiosError& error);

// The size in bytes of every installed memory device (structure type 17) of a raw SMBIOS
// structure table, in table order; empty slots and devices of unknown size left out.
std::expected<std::vector<std::uint64_t>, SmbiosError>
memory_device_sizes(std::span<const std::byte> table);

} // namespace wmic_provider
