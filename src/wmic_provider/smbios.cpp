/*
 * Walks a raw SMBIOS structure table and returns the installed size in bytes of each memory device
 * structure, in table order. memory_device_sizes steps from structure to structure using each
 * header's length and the double-NUL end of its strings, and stops at the end-of-table type. The
 * first malformed structure is reported as an SmbiosError with its offset, which describe turns
 * into a message. device_size decodes one structure's size fields.
 */
#include "wmic_provider/smbios.h"

#include <optional>

namespace wmic_provider {

namespace {

constexpr std::size_t k_header_size = 4;
constexpr std::uint8_t k_type_memory_device = 17;
constexpr std::uint8_t k_type_end_of_table = 127;
constexpr std::size_t k_size_offset = 0x0C;
constexpr std::size_t k_extended_size_offset = 0x1C;
constexpr std::uint64_t k_kib = 1024;
constexpr std::uint64_t k_mib = 1024 * 1024;

std::uint8_t byte_at(std::span<const std::byte> bytes, std::size_t offset)
{
    return std::to_integer<std::uint8_t>(bytes[offset]);
}

// SMBIOS fields are little-endian whatever the machine.
std::uint32_t little_endian(std::span<const std::byte> bytes, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        // Built from the highest byte down: bytes 00 20 at the offset give 0x2000.
        value = (value << 8) | byte_at(bytes, offset + i - 1);
    }
    return value;
}

// The installed size of one memory device structure, none for an empty slot or unknown size.
std::optional<std::uint64_t> device_size(std::span<const std::byte> formatted)
{
    if (formatted.size() < k_size_offset + 2) {
        return std::nullopt;
    }
    const std::uint32_t size = little_endian(formatted, k_size_offset, 2);
    // 0 is an empty slot and 0xFFFF an unknown size, so neither yields an entry.
    if (size == 0 || size == 0xFFFF) {
        return std::nullopt;
    }
    // 0x7FFF sends the size to the 32-bit extended field, which is counted in MiB with its top bit
    // masked off.
    if (size == 0x7FFF) {
        if (formatted.size() < k_extended_size_offset + 4) {
            return std::nullopt;
        }
        const std::uint64_t mebibytes =
            little_endian(formatted, k_extended_size_offset, 4) & 0x7FFF'FFFFu;
        return mebibytes == 0 ? std::nullopt : std::optional{mebibytes * k_mib};
    }
    if ((size & 0x8000u) != 0) {
        // A KiB count of 0 is an empty slot too, written with the granularity bit set.
        const std::uint64_t kibibytes = size & 0x7FFFu;
        return kibibytes == 0 ? std::nullopt : std::optional{kibibytes * k_kib};
    }
    // Otherwise the count is in MiB: 0x2000 gives 8192 MiB, which is 8 GiB.
    return std::uint64_t{size} * k_mib;
}

} // namespace

std::string describe(const SmbiosError& error)
{
    std::string what;
    switch (error.fault) {
    case SmbiosFault::truncated_header:
        what = "table ends inside a structure header";
        break;
    case SmbiosFault::bad_length:
        what = "structure length shorter than its header";
        break;
    case SmbiosFault::truncated_structure:
        what = "table ends inside a structure";
        break;
    case SmbiosFault::unterminated_strings:
        what = "structure strings not terminated";
        break;
    }
    // The offset is where the faulty structure starts.
    return "SMBIOS " + what + " at offset " + std::to_string(error.offset);
}

std::expected<std::vector<std::uint64_t>, SmbiosError>
memory_device_sizes(std::span<const std::byte> table)
{
    std::vector<std::uint64_t> sizes;
    std::size_t offset = 0;
    while (offset < table.size()) {
        const std::size_t left = table.size() - offset;
        if (left < k_header_size) {
            return std::unexpected{SmbiosError{SmbiosFault::truncated_header, offset}};
        }
        const std::uint8_t type = byte_at(table, offset);
        // The length covers the header and formatted area only, not the strings after them.
        const std::size_t length = byte_at(table, offset + 1);
        if (length < k_header_size) {
            return std::unexpected{SmbiosError{SmbiosFault::bad_length, offset}};
        }
        if (length > left) {
            return std::unexpected{SmbiosError{SmbiosFault::truncated_structure, offset}};
        }
        // The formatted area is followed by its strings, the set ended by two NUL bytes.
        std::size_t end = offset + length;
        // A structure without strings still ends in two NULs, found right at the end of its
        // formatted area.
        while (end + 1 < table.size() &&
               (byte_at(table, end) != 0 || byte_at(table, end + 1) != 0)) {
            ++end;
        }
        if (end + 1 >= table.size()) {
            return std::unexpected{SmbiosError{SmbiosFault::unterminated_strings, offset}};
        }
        // The end-of-table structure is checked like any other before the walk stops, and anything
        // after it is ignored.
        if (type == k_type_end_of_table) {
            break;
        }
        if (type == k_type_memory_device) {
            if (const auto size = device_size(table.subspan(offset, length))) {
                sizes.push_back(*size);
            }
        }
        // Skips both NULs to reach the next header.
        offset = end + 2;
    }
    return sizes;
}

} // namespace wmic_provider
