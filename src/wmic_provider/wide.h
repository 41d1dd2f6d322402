#pragma once

#include <string>
#include <string_view>

namespace wmic_provider {

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

// The UTF-16 form of UTF-8 text; an ill-formed sequence becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view text);

} // namespace wmic_provider
