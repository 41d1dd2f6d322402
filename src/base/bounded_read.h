#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "base/failure.h"

namespace inventario {

// One read of an open file into the start of buffer: how many bytes it gave, 0 at the file's end.
using ReadSome = std::function<std::expected<std::size_t, Failure>(std::span<char>)>;

// The bytes of a regular file of at most max_bytes bytes, read through read_some to the end;
// stated_size is the size the file had when opened. invalid_data "is larger than <max_bytes>
// bytes" when the stated size or what the reads give goes past the bound (a file that grows while
// it is read); a failed read's failure as it is.
std::expected<std::string, Failure> read_bounded(const ReadSome& read_some,
                                                 std::uintmax_t stated_size, std::size_t max_bytes);

} // namespace inventario
