#pragma once

#include <string>
#include <string_view>

namespace inventario {

// UTF-8 with every maximal ill-formed subpart replaced by one U+FFFD.
std::string decode_utf8(std::string_view bytes);

// UTF-16LE bytes (no byte-order mark expected) to UTF-8; unpaired surrogates and a trailing odd
// byte become U+FFFD.
std::string decode_utf16le(std::string_view bytes);

bool is_well_formed_utf8(std::string_view bytes);

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without White_Space characters at either end; the input must be well-formed UTF-8.
std::string_view trim_white_space(std::string_view text);

// The text without ASCII white space (space, tab, LF, VT, FF, CR) at either end. For bytes that
// need not be UTF-8 (kernel files, system messages), where other spaces belong to the value.
std::string_view trim_ascii_white_space(std::string_view text);

// The ASCII letter in lower case; every other byte as it is.
char ascii_lower(char c);

// Whether the texts are equal when ASCII letters are compared without regard to case; every other
// byte must be the same.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Conversions for the Windows wide-character APIs; ill-formed input becomes U+FFFD.
std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view utf16);

} // namespace inventario
