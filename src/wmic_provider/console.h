#pragma once

#include <string_view>

namespace wmic_provider {

// Writes the bytes to standard output whole; false when the write failed.
bool write_standard_output(std::string_view text);

// Writes the bytes to standard error whole; false when the write failed.
bool write_standard_error(std::string_view text);

} // namespace wmic_provider
