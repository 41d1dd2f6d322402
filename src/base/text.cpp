/*
 * Converts between UTF-8 and UTF-16, checks and repairs UTF-8, and trims white space.
 * next_sequence decodes one UTF-8 sequence, or the maximal ill-formed subpart, at a position.
 * Validation, replacement decoding, trimming and to_utf16 all step through text with it, so each
 * ill-formed subpart becomes exactly one U+FFFD everywhere. utf16_to_utf8 is the one writer of
 * UTF-8 from UTF-16, used by both from_utf16 and decode_utf16le.
 */
#include "base/text.h"

#include <algorithm>
#include <cstddef>

namespace inventario {

namespace {

constexpr char32_t k_replacement = U'\uFFFD';
constexpr std::string_view k_replacement_utf8 = "\xEF\xBF\xBD";

// One step of UTF-8 decoding: a well-formed sequence, or the maximal ill-formed subpart that one
// U+FFFD replaces.
struct Utf8Sequence {
    char32_t code_point;
    std::size_t length;
    bool well_formed;
};

// The sequence that starts at bytes[pos], pos < bytes.size(); the second-byte ranges exclude
// overlongs, surrogates and code points above U+10FFFF, so a bad second byte ends the subpart.
Utf8Sequence next_sequence(std::string_view bytes, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80;
    // These are the bounds for the next byte; only the second byte after E0, ED, F0 or F4 gets a
    // narrower range.
    unsigned char high = 0xBF;
    // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence, since C0 and C1 would only
    // begin overlong forms and F5 upward only values past U+10FFFF, so each of them is a one-byte
    // subpart.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {k_replacement, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= bytes.size()) {
            return {k_replacement, i, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[pos + i]);
        // For example, in E0 80 the 80 is below A0, so the subpart is the lead alone and 80 then
        // forms its own subpart. ED A0, which would start a surrogate, fails against 9F the same
        // way.
        if (byte < low || byte > high) {
            return {k_replacement, i, false};
        }
        // For example, E2 82 AC gives 2, then 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {code_point, length, true};
}

// Writes the UTF-8 form of a scalar value at out and returns its length.
std::size_t encode_utf8(char32_t c, char* out)
{
    // Callers pass only scalar values up to U+10FFFF; for example, U+20AC takes the three-byte
    // branch and gives E2 82 AC.
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

bool is_high_surrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// UTF-16 code units, fetched by unit(i) for i < count, as UTF-8; odd_byte_at_end adds the
// U+FFFD of a byte stream that stopped in the middle of a unit.
template <typename UnitAt>
std::string utf16_to_utf8(std::size_t count, UnitAt unit, bool odd_byte_at_end)
{
    // Three bytes per unit is the most any unit needs (a surrogate pair takes four for two), so
    // the text is written in place and cut to size once.
    std::string out(count * 3 + k_replacement_utf8.size(), '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < count;) {
        char32_t c = unit(i++);
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        // A high surrogate without a following low one, and a low surrogate alone, become U+FFFD.
        if (is_high_surrogate(c)) {
            if (i < count && is_low_surrogate(unit(i))) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
                // written as four bytes.
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i++) - 0xDC00);
            } else {
                c = k_replacement;
            }
        } else if (is_low_surrogate(c)) {
            c = k_replacement;
        }
        p += encode_utf8(c, p);
    }
    if (odd_byte_at_end) {
        p += encode_utf8(k_replacement, p);
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

bool is_continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Calls ill_formed(position, length) for each maximal ill-formed subpart in order, until it returns
// false; whether it never did.
template <typename IllFormed> bool for_each_ill_formed(std::string_view bytes, IllFormed ill_formed)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII bytes are skipped without calling next_sequence.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Utf8Sequence sequence = next_sequence(bytes, pos);
        if (!sequence.well_formed && !ill_formed(pos, sequence.length)) {
            return false;
        }
        pos += sequence.length;
    }
    return true;
}

} // namespace

std::string decode_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Well-formed runs are copied whole; only the ill-formed subparts are replaced one by one.
    std::size_t run_start = 0;
    for_each_ill_formed(bytes, [&](std::size_t pos, std::size_t length) {
        // For example, a, FF, b gives a, EF BF BD, b.
        out.append(bytes.substr(run_start, pos - run_start));
        out.append(k_replacement_utf8);
        run_start = pos + length;
        return true;
    });
    out.append(bytes.substr(run_start));
    return out;
}

std::string decode_utf16le(std::string_view bytes)
{
    const auto unit = [bytes](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    // An odd byte count leaves one byte that forms no unit; it becomes one U+FFFD at the end.
    return utf16_to_utf8(bytes.size() / 2, unit, bytes.size() % 2 != 0);
}

bool is_well_formed_utf8(std::string_view bytes)
{
    // Stops at the first ill-formed subpart.
    return for_each_ill_formed(bytes, [](std::size_t, std::size_t) { return false; });
}

bool is_white_space(char32_t c)
{
    // These are the code points with the Unicode White_Space property.
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Sequence sequence = next_sequence(text, begin);
        if (!sequence.well_formed || !is_white_space(sequence.code_point)) {
            break;
        }
        begin += sequence.length;
    }
    std::size_t end = text.size();
    // Steps back over at most three continuation bytes to reach the lead, decodes from there, and
    // accepts only a well-formed sequence that ends exactly at end.
    while (end > begin) {
        std::size_t lead = end - 1;
        while (lead > begin && end - lead < 4 && is_continuation(text[lead])) {
            --lead;
        }
        // The text is cut at end, so decoding never reaches bytes already kept. For example, with
        // x, C2, A0, lead moves from 2 to 1; C2 A0 is U+00A0 of length 2 ending at 3, so end
        // becomes 1.
        const Utf8Sequence sequence = next_sequence(text.substr(0, end), lead);
        if (!sequence.well_formed || lead + sequence.length != end ||
            !is_white_space(sequence.code_point)) {
            break;
        }
        end = lead;
    }
    return text.substr(begin, end - begin);
}

std::string_view trim_ascii_white_space(std::string_view text)
{
    constexpr std::string_view k_space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(k_space);
    // Text made only of these characters, or empty text, trims to empty.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(k_space) - first + 1);
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // std::ranges::equal also requires the two lengths to be equal.
    return std::ranges::equal(a, b,
                              [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::u16string to_utf16(std::string_view utf8)
{
    std::u16string out;
    // A string never has more UTF-16 units than it has UTF-8 bytes.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const Utf8Sequence sequence = next_sequence(utf8, pos);
        pos += sequence.length;
        // Each ill-formed subpart arrives as U+FFFD, so the result holds no unpaired surrogate.
        const char32_t c = sequence.code_point;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // For example, U+1F600 gives 0xF600 >> 10 = 0x3D, which makes D83D, and 0xF600 & 0x3FF
            // = 0x200, which makes DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view utf16)
{
    // Lone surrogates become U+FFFD; there is no odd byte to add.
    const auto unit = [utf16](std::size_t i) { return static_cast<char32_t>(utf16[i]); };
    return utf16_to_utf8(utf16.size(), unit, false);
}

} // namespace inventario
