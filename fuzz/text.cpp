// The UTF-8 and UTF-16 helpers over arbitrary bytes: repairs give well-formed UTF-8 and leave
// well-formed input alone, conversions round-trip, and trimming removes White_Space and nothing
// else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "require.h"

using inventario_fuzz::require;

namespace {

// Keeps the bytes below 0x80 in order. Equal results for input and repair show that decode_utf8
// drops and alters no ASCII byte.
std::string ascii_bytes(std::string_view text)
{
    std::string out;
    std::ranges::copy_if(text, std::back_inserter(out),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return out;
}

// White_Space characters all lie in the Basic Multilingual Plane, so UTF-16 units suffice.
bool all_white_space(std::string_view text)
{
    // Empty text passes. Each unit is tested on its own after conversion.
    return std::ranges::all_of(inventario::to_utf16(text),
                               [](char16_t unit) { return inventario::is_white_space(unit); });
}

// trim_white_space returns a view into text, so its position is found by pointer difference.
void check_trim(const std::string& text)
{
    const std::string_view trimmed = inventario::trim_white_space(text);
    require(trimmed.data() >= text.data() &&
                trimmed.data() + trimmed.size() <= text.data() + text.size(),
            "trimmed text lies inside the text");
    // begin is where the trimmed view starts. The part before it and the part after its end must
    // both be White_Space.
    const auto begin = static_cast<std::size_t>(trimmed.data() - text.data());
    require(all_white_space(std::string_view{text}.substr(0, begin)),
            "trimming removes only White_Space at the start");
    require(all_white_space(std::string_view{text}.substr(begin + trimmed.size())),
            "trimming removes only White_Space at the end");
    const std::u16string units = inventario::to_utf16(trimmed);
    // Beyond the edges being removed, the remaining ends must not be White_Space. Empty trimmed
    // text passes.
    require(units.empty() || (!inventario::is_white_space(units.front()) &&
                              !inventario::is_white_space(units.back())),
            "trimmed text has no White_Space at either end");
    require(inventario::is_well_formed_utf8(trimmed), "trimmed text is well-formed UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string repaired = inventario::decode_utf8(bytes);
    require(inventario::is_well_formed_utf8(repaired), "decode_utf8 gives well-formed UTF-8");
    require(!inventario::is_well_formed_utf8(bytes) || repaired == bytes,
            "decode_utf8 leaves well-formed UTF-8 alone");
    require(ascii_bytes(repaired) == ascii_bytes(bytes), "decode_utf8 keeps every ASCII byte");
    // U+FFFD takes three bytes in UTF-8, so even if every byte were replaced, 4 input bytes give
    // at most 12.
    require(repaired.size() <= 3 * bytes.size(), "one U+FFFD at most per byte");
    require(inventario::from_utf16(inventario::to_utf16(repaired)) == repaired,
            "UTF-8 to UTF-16 and back gives the text back");
    check_trim(repaired);

    // Takes the raw bytes, whatever their length, including odd lengths.
    const std::string from_utf16le = inventario::decode_utf16le(bytes);
    require(inventario::is_well_formed_utf8(from_utf16le),
            "decode_utf16le gives well-formed UTF-8");
    require(inventario::from_utf16(inventario::to_utf16(from_utf16le)) == from_utf16le,
            "decoded UTF-16 round-trips");
    check_trim(from_utf16le);

    // A trailing odd byte is dropped. For size 5, two units come from bytes 0 to 3, and
    // decode_utf16le below is given those same 4 bytes, so both see the same units.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Little-endian: the even byte is the low half, the odd byte the high half.
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    require(inventario::from_utf16(units) ==
                inventario::decode_utf16le(bytes.substr(0, 2 * units.size())),
            "from_utf16 and decode_utf16le agree");
    return 0;
}
