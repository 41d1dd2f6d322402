/*
 * Reads a file piece by piece into one buffer sized from the stated size, growing it when it is
 * full, up to one byte past max_bytes.
 */
#include "base/bounded_read.h"

#include <algorithm>

namespace inventario {

std::expected<std::string, Failure> read_bounded(const ReadSome& read_some,
                                                 std::uintmax_t stated_size, std::size_t max_bytes)
{
    const Failure too_large{FailureKind::invalid_data, 0,
                            "is larger than " + std::to_string(max_bytes) + " bytes"};
    if (stated_size > max_bytes) {
        return std::unexpected(too_large);
    }
    // One byte more than the stated size, so that the read that finds the end needs no growth.
    std::string bytes(static_cast<std::size_t>(stated_size) + 1, '\0');
    std::size_t size = 0;
    while (true) {
        if (size == bytes.size()) {
            // A full buffer of max_bytes + 1 bytes means the file went past the bound; otherwise
            // it doubles, capped at max_bytes + 1. For example, stated 10 with max 16 gives 11,
            // then min(17, 22) = 17, and a full 17 fails.
            if (size > max_bytes) {
                return std::unexpected(too_large);
            }
            bytes.resize(std::min(max_bytes + 1, 2 * size));
        }
        const auto got = read_some(std::span<char>(bytes).subspan(size));
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            break;
        }
        size += *got;
    }
    bytes.resize(size);
    return bytes;
}

} // namespace inventario
