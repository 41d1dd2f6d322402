/*
 * Parses URL text into a ParsedUrl by following the URL Standard's basic parser with no base URL,
 * and turns a ParsedUrl back into text. parse_url first preprocesses the raw text, then
 * UrlParser::run hands one byte at a time to the state function that state_ selects. The states
 * gather text in buffer_, move pointer_ back so a byte is read again in the next state, and fill
 * in scheme, user information, host, port, path, query and fragment. Host text goes through
 * parse_host, which chooses between IPv6, an opaque host, and a domain; domains pass through a UTS
 * 46 style ToASCII with Punycode, and a domain whose last label is a number goes to the IPv4
 * parser. A failure carries one of the fixed message constants below.
 */
#include "url/url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/text.h"

namespace inventario {

namespace {

// Each failure text points to static storage, so a Step or a host parser can return it as a view,
// and run copies it into a std::string only when it reports the failure.
constexpr std::string_view k_empty_host = "empty host";
constexpr std::string_view k_invalid_idn = "invalid international domain name";
constexpr std::string_view k_invalid_port = "invalid port number";
constexpr std::string_view k_invalid_ipv4 = "invalid IPv4 address";
constexpr std::string_view k_invalid_ipv6 = "invalid IPv6 address";
constexpr std::string_view k_invalid_domain_character = "invalid domain character";
constexpr std::string_view k_relative_without_base = "relative URL without a base";

// Parser texts are constants, so a failure carries a view of one.
using Step = std::expected<void, std::string_view>;

// Stands for the end of the input where the parser reads one code unit.
constexpr int k_eof = -1;

bool is_ascii_alpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_ascii_hex_digit(int c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Precondition: c is a hex digit. OR-ing with 0x20 lowercases 'A' to 'F', so 'B' (0x42) becomes
// 'b' (0x62) and yields 11.
int hex_value(int c)
{
    if (is_ascii_digit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

char ascii_lower(int c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// lower must already be lower case; only the first lower.size() bytes of text are compared, so a
// text shorter than lower never matches.
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view lower)
{
    return text.size() >= lower.size() &&
           equals_ignoring_ascii_case(text.substr(0, lower.size()), lower);
}

// The percent-encode sets work on bytes: every byte of a non-ASCII code point is above 0x7E and
// thus in every set, so encoding byte by byte equals encoding the code point's UTF-8 form.
using EncodeSet = bool (*)(unsigned char);

// This set holds every byte below space and above '~', which covers DEL and each byte of a
// multi-byte UTF-8 sequence; every other set includes it.
bool in_c0_control_set(unsigned char b)
{
    return b < 0x20 || b > 0x7E;
}

bool in_fragment_set(unsigned char b)
{
    return in_c0_control_set(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}

bool in_query_set(unsigned char b)
{
    return in_c0_control_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}

bool in_special_query_set(unsigned char b)
{
    return in_query_set(b) || b == '\'';
}

bool in_path_set(unsigned char b)
{
    return in_query_set(b) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
}

bool in_userinfo_set(unsigned char b)
{
    // The range '[' to '^' adds '[', '\\', ']' and '^'.
    return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
           (b >= '[' && b <= '^') || b == '|';
}

// A byte in the set becomes "%" and two upper-case hex digits, so a space (0x20) in the path set
// is written as "%20"; any other byte is copied unchanged.
void append_encoded(std::string& out, char byte, EncodeSet set)
{
    const auto b = static_cast<unsigned char>(byte);
    if (!set(b)) {
        out += byte;
        return;
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    out += '%';
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

bool is_forbidden_host_code_point(char c)
{
    // '%' is not forbidden here, so an opaque host keeps its percent escapes; domains also refuse
    // '%' (see is_forbidden_domain_code_point).
    switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

bool is_forbidden_domain_code_point(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || b < 0x20 || b == '%' || b == 0x7F;
}

std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    // scheme must already be lower case, which the scheme state ensures.
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme)
{
    // The special schemes are "file" plus the five that have a default port.
    return scheme == "file" || default_port(scheme).has_value();
}

// Two code points: an ASCII letter, then ":" or "|" (only ":" when normalized).
bool is_windows_drive_letter(std::string_view s, bool normalized = false)
{
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
           (s[1] == ':' || (!normalized && s[1] == '|'));
}

// ---- IPv6 ----

using Ipv6Address = std::array<std::uint16_t, 8>;

// The byte at i as the parsers compare it, k_eof past the end.
int byte_at(std::string_view input, std::size_t i)
{
    // Widening through unsigned char keeps bytes from 0x80 up positive, so they can never compare
    // equal to k_eof.
    return i < input.size() ? static_cast<unsigned char>(input[i]) : k_eof;
}

// Up to four hex digits from pointer on, read as one piece; length is how many there were.
struct HexPiece {
    unsigned value = 0;
    std::size_t length = 0;
};

// Advances pointer past the digits it reads and stops after four, so "12345" leaves the '5' for
// the caller, which then refuses it because it is not ':', '.' or the end. "db8:" gives value
// 0xdb8 with length 3.
HexPiece read_hex_piece(std::string_view input, std::size_t& pointer)
{
    HexPiece piece;
    while (piece.length < 4 && is_ascii_hex_digit(byte_at(input, pointer))) {
        piece.value =
            piece.value * 0x10 + static_cast<unsigned>(hex_value(byte_at(input, pointer)));
        ++pointer;
        ++piece.length;
    }
    return piece;
}

// The dotted IPv4 address that ends an IPv6 address, into the pieces from piece_index on.
bool parse_ipv4_in_ipv6(std::string_view input, std::size_t pointer, Ipv6Address& address,
                        std::size_t piece_index)
{
    // An embedded IPv4 address fills two pieces, so it has to start at piece 6 or earlier.
    if (piece_index > 6) {
        return false;
    }
    const auto at = [&](std::size_t i) { return byte_at(input, i); };
    int numbers_seen = 0;
    while (at(pointer) != k_eof) {
        if (numbers_seen > 0) {
            if (at(pointer) != '.' || numbers_seen >= 4) {
                return false;
            }
            ++pointer;
        }
        if (!is_ascii_digit(at(pointer))) {
            return false;
        }
        std::optional<unsigned> piece;
        while (is_ascii_digit(at(pointer))) {
            const auto number = static_cast<unsigned>(at(pointer) - '0');
            // The comparison with the optional is true only when a digit was already read and its
            // value is 0 while another digit follows. So "01" is refused and "0" alone is
            // accepted.
            if (piece == 0u) {
                return false; // a leading zero
            }
            piece = piece.value_or(0) * 10 + number;
            if (*piece > 255) {
                return false;
            }
            ++pointer;
        }
        // Two dotted numbers share one 16-bit piece. For "192.168" the piece becomes 192 * 0x100 +
        // 168 = 0xC0A8, and the index moves on after the second and the fourth number.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
            ++piece_index;
        }
    }
    return numbers_seen == 4;
}

// Moves the pieces after "::" to the end of the address, leaving zeros where "::" stood.
void expand_compressed(Ipv6Address& address, std::size_t compress, std::size_t pieces)
{
    // For "1::2", parse_ipv6 leaves {1,0,2,0,0,0,0,0} with compress 2 and pieces 3. One swap
    // exchanges address[7] and address[2], which gives {1,0,0,0,0,0,0,2}. With nothing after "::",
    // swaps is 0 and the address is unchanged.
    std::size_t swaps = pieces - compress;
    std::size_t piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
        std::swap(address[piece_index], address[compress + swaps - 1]);
        --piece_index;
        --swaps;
    }
}

// The IPv6 parser of the URL Standard, for the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input)
{
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t i) { return byte_at(input, i); };

    // A leading ':' is valid only as "::", which takes up piece 0 and sets compress to 1.
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return std::nullopt;
        }
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != k_eof) {
        if (piece_index == 8) {
            return std::nullopt;
        }
        // A second "::" fails. Because piece_index is advanced before compress is recorded, the
        // "::" itself accounts for one zero piece.
        if (at(pointer) == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        const HexPiece piece = read_hex_piece(input, pointer);
        // The hex digits just read were really the first decimal number of an IPv4 address, so the
        // IPv4 parse starts again at their first byte.
        if (at(pointer) == '.') {
            if (piece.length == 0 ||
                !parse_ipv4_in_ipv6(input, pointer - piece.length, address, piece_index)) {
                return std::nullopt;
            }
            piece_index += 2;
            break;
        }
        // A single ':' must be followed by another piece; "1:" at the end fails.
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == k_eof) {
                return std::nullopt;
            }
        } else if (at(pointer) != k_eof) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(piece.value);
        ++piece_index;
    }
    // Without "::", exactly eight pieces are needed, so "1:2:3" fails.
    if (compress) {
        expand_compressed(address, *compress, piece_index);
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

// The address in brackets, with the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const Ipv6Address& address)
{
    std::optional<std::size_t> compress;
    // Starting longest at 1 means only runs of two or more zero pieces are compressed, and the
    // strict comparison keeps the first of two equally long runs.
    std::size_t longest = 1;
    for (std::size_t i = 0; i < address.size();) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < address.size() && address[end] == 0) {
            ++end;
        }
        if (end - i > longest) {
            longest = end - i;
            compress = i;
        }
        i = end;
    }
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    // For {1,0,0,2,0,0,0,3} the run at index 4 wins, and the output is "[1:0:0:2::3]". Zeros
    // inside the compressed run are skipped, and each piece drops its leading zeros, while a zero
    // piece still prints as "0".
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        for (unsigned v = address[i]; v != 0 || piece.empty(); v >>= 4) {
            piece.insert(piece.begin(), digits[v & 0x0F]);
        }
        out += piece;
        if (i != 7) {
            out += ':';
        }
    }
    out += ']';
    return out;
}

// ---- IPv4 ----

// One part of an IPv4 host in decimal, octal ("0" prefix) or hexadecimal ("0x"); values past 2^32
// saturate there, which every caller rejects.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input)
{
    if (input.empty()) {
        return std::nullopt;
    }
    // "0x1F" is read in base 16 as 31 and "010" in base 8 as 8. A single "0" stays decimal. "0x"
    // leaves no digits and gives 0, and "09" fails because 9 is not an octal digit.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t limit = std::uint64_t{1} << 32;
    std::uint64_t value = 0;
    for (const char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        const bool fits = radix == 16 ? is_ascii_hex_digit(c)
                                      : is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix;
        if (!fits) {
            return std::nullopt;
        }
        // hex_value also serves for decimal and octal digits. Clamping at 2^32 keeps value * radix
        // no larger than 2^36, so the 64-bit arithmetic cannot overflow.
        value = std::min(value * radix + static_cast<unsigned>(hex_value(c)), limit);
    }
    return value;
}

// Splits on "." without the one empty part that a final "." leaves.
std::vector<std::string_view> ipv4_parts(std::string_view input)
{
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dot = input.find('.', begin);
        // When dot is npos, substr takes the rest of the input. Every call pushes at least one
        // part, so the result is never empty: "1.2.3." gives {"1","2","3"} and "." gives {""}.
        parts.push_back(input.substr(begin, dot - begin));
        if (dot == std::string_view::npos) {
            break;
        }
        begin = dot + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) {
        parts.pop_back();
    }
    return parts;
}

// A domain whose last label is a number is meant as an IPv4 address.
bool ends_in_a_number(std::string_view input)
{
    const std::vector<std::string_view> parts = ipv4_parts(input);
    // "example.123" and "a.0x1f" count as numbers. "a.09" also counts because it is all digits,
    // and parse_ipv4 then refuses it.
    const std::string_view last = parts.back();
    if (last.empty()) {
        return false;
    }
    return std::ranges::all_of(last, [](char c) { return is_ascii_digit(c); }) ||
           parse_ipv4_number(last).has_value();
}

std::expected<std::string, std::string_view> parse_ipv4(std::string_view input)
{
    const std::vector<std::string_view> parts = ipv4_parts(input);
    if (parts.size() > 4) {
        return std::unexpected(k_invalid_ipv4);
    }
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const std::optional<std::uint64_t> number = parse_ipv4_number(part);
        if (!number) {
            return std::unexpected(k_invalid_ipv4);
        }
        numbers.push_back(*number);
    }
    const std::uint64_t last = numbers.back();
    numbers.pop_back();
    // The last number fills all the bytes that the earlier ones left. With n earlier numbers it
    // must stay below 256^(4-n); each earlier number must fit in one byte. A part saturated at
    // 2^32 fails either way.
    if (std::ranges::any_of(numbers, [](std::uint64_t n) { return n > 255; }) ||
        last >= (std::uint64_t{1} << (8 * (4 - numbers.size())))) {
        return std::unexpected(k_invalid_ipv4);
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out += '.';
        }
    }
    return out;
}

// ---- Domain names ----

// The code points of well-formed UTF-8.
std::u32string code_points(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length. The mask 0x7F >> length keeps 5, 4 or 3 payload
        // bits: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9. A sequence cut short at the end of the
        // input stops at the last byte instead of reading past it.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += c;
        i += length;
    }
    return out;
}

// Code points that UTS 46 disallows outright and that need no table to recognise: C1 controls,
// the replacement character (ill-formed input), private use, noncharacters and surrogates.
bool is_plainly_disallowed(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) ||
           c >= 0xF0000 || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE ||
           (c >= 0xD800 && c <= 0xDFFF);
}

// The three full stops that UTS 46 maps to ".".
bool is_ideographic_full_stop(char32_t c)
{
    return c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

namespace punycode {

// These are the RFC 3492 parameters. The initial bias 72, the damping 700 and the skew 38 appear
// inline below, and k_max bounds every 32-bit counter, which is checked before each growth.
constexpr std::uint32_t k_base = 36;
constexpr std::uint32_t k_tmin = 1;
constexpr std::uint32_t k_tmax = 26;
constexpr std::uint32_t k_max = 0x7FFFFFFF;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first)
{
    // The first adaptation damps delta by 700 and later ones halve it, then the size of the output
    // so far is folded in.
    delta = first ? delta / 700 : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((k_base - k_tmin) * k_tmax) / 2) {
        delta /= k_base - k_tmin;
        k += k_base;
    }
    return k + (k_base - k_tmin + 1) * delta / (delta + 38);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias)
{
    // Clamps k - bias to the range 1 to 26, which sets how many digits a variable-length number
    // uses.
    return k <= bias ? k_tmin : k >= bias + k_tmax ? k_tmax : k - bias;
}

std::optional<std::uint32_t> digit_value(char c)
{
    // Letters of either case give 0 to 25 and digits give 26 to 35.
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint32_t>(c - 'a');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint32_t>(c - 'A');
    }
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint32_t>(c - '0' + 26);
    }
    return std::nullopt;
}

char digit_char(std::uint32_t d)
{
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// RFC 3492 decoding of the ASCII text after "xn--"; nullopt when it is not Punycode.
std::optional<std::u32string> decode(std::string_view input)
{
    std::u32string out;
    // The bytes before the last '-' are basic code points and are copied as they are. Without a
    // '-', the whole input is digits.
    const std::size_t delimiter = input.rfind('-');
    if (delimiter != std::string_view::npos) {
        for (const char c : input.substr(0, delimiter)) {
            out += static_cast<unsigned char>(c);
        }
        input.remove_prefix(delimiter + 1);
    }
    std::uint32_t n = 0x80;
    std::uint32_t i = 0;
    std::uint32_t bias = 72;
    std::size_t in = 0;
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = k_base;; k += k_base) {
            if (in >= input.size()) {
                return std::nullopt;
            }
            const std::optional<std::uint32_t> digit = digit_value(input[in++]);
            // Each multiply and add is checked against k_max before it is done, so malformed
            // digits fail instead of wrapping.
            if (!digit || *digit > (k_max - i) / w) {
                return std::nullopt;
            }
            i += *digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (*digit < t) {
                break;
            }
            if (w > k_max / (k_base - t)) {
                return std::nullopt;
            }
            w *= k_base - t;
        }
        // The new code point can go into any of out.size() + 1 positions, so i encodes both the
        // insertion point (i % points) and how far n advances (i / points).
        const auto points = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, points, old_i == 0);
        if (i / points > k_max - n) {
            return std::nullopt;
        }
        n += i / points;
        i %= points;
        if (n < 0x80 || n > 0x10FFFF) {
            return std::nullopt;
        }
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

// RFC 3492 encoding of a label; nullopt on overflow.
std::optional<std::string> encode(std::u32string_view input)
{
    std::string out;
    // Basic code points come first and in order, followed by '-' only when there were any.
    for (const char32_t c : input) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        }
    }
    const auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) {
        out += '-';
    }
    std::uint32_t n = 0x80;
    std::uint32_t delta = 0;
    std::uint32_t bias = 72;
    while (handled < input.size()) {
        // m is the smallest code point not yet handled. delta steps over (m - n) rounds of handled
        // + 1 positions each, checked against k_max before it grows.
        std::uint32_t m = k_max;
        for (const char32_t c : input) {
            if (c >= n && c < m) {
                m = c;
            }
        }
        if (m - n > (k_max - delta) / (handled + 1)) {
            return std::nullopt;
        }
        delta += (m - n) * (handled + 1);
        n = m;
        // Within a round, each smaller code point advances delta by one. Each occurrence of n
        // emits delta as a variable-length base-36 number, then the bias adapts and delta starts
        // over.
        for (const char32_t c : input) {
            if (c < n && ++delta > k_max) {
                return std::nullopt;
            }
            if (c != n) {
                continue;
            }
            std::uint32_t q = delta;
            for (std::uint32_t k = k_base;; k += k_base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) {
                    break;
                }
                out += digit_char(t + (q - t) % (k_base - t));
                q = (q - t) / (k_base - t);
            }
            out += digit_char(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

} // namespace punycode

// The label that an "xn--" label stands for must be one that its encoding could have come from:
// not empty, not plain ASCII, and without what mapping would have removed.
bool is_valid_decoded_label(std::u32string_view label)
{
    const bool has_non_ascii = std::ranges::any_of(label, [](char32_t c) { return c >= 0x80; });
    return has_non_ascii && std::ranges::none_of(label, [](char32_t c) {
               return (c >= 'A' && c <= 'Z') || c == '.' || is_ideographic_full_stop(c) ||
                      is_plainly_disallowed(c);
           });
}

// UTS 46 ToASCII over lower-cased labels, with "." for the ideographic full stops.
std::expected<std::string, std::string_view> labels_to_ascii(std::string_view domain)
{
    std::u32string mapped;
    for (const char32_t c : code_points(domain)) {
        if (is_plainly_disallowed(c)) {
            return std::unexpected(k_invalid_idn);
        }
        // Only ASCII is lower-cased; other code points pass through unmapped.
        mapped += is_ideographic_full_stop(c) ? U'.' : c < 0x80 ? ascii_lower(c) : c;
    }
    std::string out;
    std::size_t begin = 0;
    for (;;) {
        // Labels are split at each '.', and empty labels are kept, so "a..b" keeps its empty
        // middle label.
        const std::size_t dot = mapped.find(U'.', begin);
        const std::u32string_view label = std::u32string_view{mapped}.substr(begin, dot - begin);
        const bool ascii = std::ranges::all_of(label, [](char32_t c) { return c < 0x80; });
        const bool prefixed = label.starts_with(U"xn--");
        // A label containing non-ASCII that already starts with "xn--" fails. Other non-ASCII
        // labels are encoded. An ASCII "xn--" label is kept as written but must decode to a label
        // that is_valid_decoded_label accepts.
        if (!ascii && prefixed) {
            return std::unexpected(k_invalid_idn);
        }
        if (!ascii) {
            const std::optional<std::string> encoded = punycode::encode(label);
            if (!encoded) {
                return std::unexpected(k_invalid_idn);
            }
            out += "xn--" + *encoded;
        } else {
            std::string text(label.begin(), label.end());
            if (prefixed) {
                const auto decoded = punycode::decode(std::string_view{text}.substr(4));
                if (!decoded || !is_valid_decoded_label(*decoded)) {
                    return std::unexpected(k_invalid_idn);
                }
            }
            out += text;
        }
        if (dot == std::u32string::npos) {
            break;
        }
        out += '.';
        begin = dot + 1;
    }
    return out;
}

// The URL Standard's domain to ASCII, not strict.
std::expected<std::string, std::string_view> domain_to_ascii(std::string_view domain)
{
    const bool ascii =
        std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    bool has_punycode_label = false;
    // Setting begin to npos after the last label ends the scan, as does finding an "xn--" label in
    // any letter case.
    for (std::size_t begin = 0; begin != std::string_view::npos && !has_punycode_label;) {
        const std::size_t dot = domain.find('.', begin);
        has_punycode_label =
            starts_with_ignoring_ascii_case(domain.substr(begin, dot - begin), "xn--");
        begin = dot == std::string_view::npos ? dot : dot + 1;
    }
    std::string result;
    // A plain ASCII domain is only lower-cased and never goes through Punycode.
    if (ascii && !has_punycode_label) {
        result.reserve(domain.size());
        for (const char c : domain) {
            result += ascii_lower(static_cast<unsigned char>(c));
        }
    } else {
        auto converted = labels_to_ascii(domain);
        if (!converted) {
            return converted;
        }
        result = std::move(*converted);
    }
    // An empty result fails, for example a host that is empty after percent-decoding.
    if (result.empty()) {
        return std::unexpected(k_invalid_idn);
    }
    // This check runs after the conversion: "a%zz" is not a valid escape, so the '%' remains and
    // the host fails as an invalid domain character.
    if (std::ranges::any_of(result, is_forbidden_domain_code_point)) {
        return std::unexpected(k_invalid_domain_character);
    }
    return result;
}

// ---- Hosts ----

std::expected<std::string, std::string_view> parse_opaque_host(std::string_view input)
{
    // The host is refused on any forbidden host code point; bytes outside printable ASCII are
    // escaped, so 0xC3 becomes "%C3", while '%' and spaces cannot occur here unescaped except '%',
    // which is kept.
    std::string host;
    for (const char c : input) {
        if (is_forbidden_host_code_point(c)) {
            return std::unexpected(k_invalid_domain_character);
        }
        append_encoded(host, c, in_c0_control_set);
    }
    return host;
}

// The host parser: a bracketed IPv6 address; for special schemes a domain or IPv4 address, for
// others an opaque host.
std::expected<std::string, std::string_view> parse_host(std::string_view input, bool special)
{
    if (input.starts_with('[')) {
        // "[" alone and text without a closing ']' fail; "[]" reaches parse_ipv6 with empty text,
        // which fails because it has no pieces.
        if (input.size() < 2 || !input.ends_with(']')) {
            return std::unexpected(k_invalid_ipv6);
        }
        const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::unexpected(k_invalid_ipv6);
        }
        return serialize_ipv6(*address);
    }
    if (!special) {
        return parse_opaque_host(input);
    }
    // The text is percent-decoded before the domain conversion, so "%41" becomes "A" and then "a".
    // The result of decode_utf8 is what domain_to_ascii sees.
    auto ascii = domain_to_ascii(decode_utf8(percent_decode(input)));
    // The IPv4 result or its failure replaces the domain, while a domain failure is returned
    // unchanged.
    if (ascii && ends_in_a_number(*ascii)) {
        return parse_ipv4(*ascii);
    }
    return ascii;
}

// ---- Paths ----

bool is_single_dot_segment(std::string_view s)
{
    // The escape is matched in any case, so "%2E" counts as "." and "%2E." counts as "..".
    return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s)
{
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
           equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// The input as the parser reads it: well-formed UTF-8, without leading or trailing C0 controls
// and spaces, and without any tab or newline.
std::string preprocess(std::string_view raw)
{
    const std::string text = decode_utf8(raw);
    const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_c0_or_space(text[begin])) {
        ++begin;
    }
    while (end > begin && is_c0_or_space(text[end - 1])) {
        --end;
    }
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
            out += text[i];
        }
    }
    return out;
}

// The basic URL parser of the URL Standard without base or state override: one member function
// per state, each handling the code unit at the pointer.
class UrlParser {
public:
    explicit UrlParser(std::string input) : input_(std::move(input)) {}

    std::expected<ParsedUrl, std::string> run();

private:
    enum class State {
        scheme_start,
        scheme,
        special_authority_slashes,
        special_authority_ignore_slashes,
        path_or_authority,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };

    Step step(int c);
    Step scheme_start(int c);
    Step scheme(int c);
    Step special_authority_slashes(int c);
    Step special_authority_ignore_slashes(int c);
    Step path_or_authority(int c);
    Step authority(int c);
    Step host(int c);
    Step port(int c);
    Step file(int c);
    Step file_slash(int c);
    Step file_host(int c);
    Step path_start(int c);
    Step path(int c);
    Step opaque_path(int c);
    Step query(int c);
    Step fragment(int c);

    // "/", and "\" in a special URL.
    bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
    // Where the authority, the host or the port ends.
    bool ends_authority(int c) const { return c == k_eof || is_slash(c) || c == '?' || c == '#'; }
    // Leaves the path for the query or the fragment when c starts one.
    void begin_query_or_fragment(int c);
    void shorten_path();
    // Parses text with the current special_ and stores it in url_.host, clearing buffer_; on
    // failure url_.host is left as it was.
    Step take_host(std::string_view text);

    // The preprocessed input, which is read one byte at a time.
    std::string input_;
    // States rewind the pointer to re-read a byte; run's loop then increments it, so "--pointer_"
    // makes the next state see the same byte.
    std::ptrdiff_t pointer_ = 0;
    State state_ = State::scheme_start;
    // Text gathered by the current state; each state that hands it on clears it.
    std::string buffer_;
    ParsedUrl url_;
    // Segments of a non-opaque path, joined only in run, so ".." can remove the previous segment.
    std::vector<std::string> segments_;
    bool special_ = false;
    // Set for a non-special scheme without a following '/'. The path then goes straight into
    // url_.path instead of segments_.
    bool opaque_ = false;
    // Once an '@' has been seen, the earlier authority text was user information, and any later
    // '@' is kept in it as "%40".
    bool at_sign_seen_ = false;
    // Keeps the colons of an IPv6 address from being taken as the start of the port.
    bool inside_brackets_ = false;
    // The first ':' of the user information separates username from password; later colons are
    // escaped into the password.
    bool password_token_seen_ = false;
};

std::expected<ParsedUrl, std::string> UrlParser::run()
{
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (pointer_ = 0;; ++pointer_) {
        const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : k_eof;
        if (const Step done = step(c); !done) {
            return std::unexpected(std::string{done.error()});
        }
        if (pointer_ >= size) {
            break;
        }
    }
    if (!opaque_) {
        for (const std::string& segment : segments_) {
            url_.path += '/';
            url_.path += segment;
        }
    }
    return std::move(url_);
}

Step UrlParser::step(int c)
{
    switch (state_) {
    case State::scheme_start:
        return scheme_start(c);
    case State::scheme:
        return scheme(c);
    case State::special_authority_slashes:
        return special_authority_slashes(c);
    case State::special_authority_ignore_slashes:
        return special_authority_ignore_slashes(c);
    case State::path_or_authority:
        return path_or_authority(c);
    case State::authority:
        return authority(c);
    case State::host:
        return host(c);
    case State::port:
        return port(c);
    case State::file:
        return file(c);
    case State::file_slash:
        return file_slash(c);
    case State::file_host:
        return file_host(c);
    case State::path_start:
        return path_start(c);
    case State::path:
        return path(c);
    case State::opaque_path:
        return opaque_path(c);
    case State::query:
        return query(c);
    case State::fragment:
        return fragment(c);
    }
    return {};
}

Step UrlParser::scheme_start(int c)
{
    // Without a scheme the input is relative, and there is no base to resolve it by.
    if (!is_ascii_alpha(c)) {
        return std::unexpected(k_relative_without_base);
    }
    // The scheme is stored in lower case, so "HTTP:" is compared as "http".
    buffer_ += ascii_lower(c);
    state_ = State::scheme;
    return {};
}

Step UrlParser::scheme(int c)
{
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += ascii_lower(c);
        return {};
    }
    if (c != ':') {
        return std::unexpected(k_relative_without_base);
    }
    // std::exchange moves the scheme out of buffer_ and leaves buffer_ empty for the next state.
    url_.scheme = std::exchange(buffer_, {});
    special_ = is_special_scheme(url_.scheme);
    const bool slash_follows =
        pointer_ + 1 < static_cast<std::ptrdiff_t>(input_.size()) && input_[pointer_ + 1] == '/';
    if (url_.scheme == "file") {
        state_ = State::file;
    } else if (special_) {
        state_ = State::special_authority_slashes;
    } else if (slash_follows) {
        state_ = State::path_or_authority;
        ++pointer_;
    } else {
        // A non-special URL without a slash, such as "mailto:a@b", keeps "a@b" as an opaque path.
        opaque_ = true;
        state_ = State::opaque_path;
    }
    return {};
}

Step UrlParser::special_authority_slashes(int c)
{
    const bool slash_follows =
        pointer_ + 1 < static_cast<std::ptrdiff_t>(input_.size()) && input_[pointer_ + 1] == '/';
    state_ = State::special_authority_ignore_slashes;
    if (c == '/' && slash_follows) {
        ++pointer_;
    } else {
        --pointer_;
    }
    return {};
}

Step UrlParser::special_authority_ignore_slashes(int c)
{
    if (c != '/' && c != '\\') {
        state_ = State::authority;
        --pointer_;
    }
    return {};
}

Step UrlParser::path_or_authority(int c)
{
    if (c == '/') {
        state_ = State::authority;
    } else {
        state_ = State::path;
        --pointer_;
    }
    return {};
}

Step UrlParser::authority(int c)
{
    if (c == '@') {
        // Only the last "@" ends the user information; earlier ones belong to it.
        if (at_sign_seen_) {
            buffer_.insert(0, "%40");
        }
        at_sign_seen_ = true;
        for (const char b : buffer_) {
            if (b == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_encoded(password_token_seen_ ? url_.password : url_.username, b,
                           in_userinfo_set);
        }
        buffer_.clear();
    } else if (ends_authority(c)) {
        if (at_sign_seen_ && buffer_.empty()) {
            return std::unexpected(k_empty_host);
        }
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::host;
    } else {
        buffer_ += static_cast<char>(c);
    }
    return {};
}

Step UrlParser::take_host(std::string_view text)
{
    auto parsed = parse_host(text, special_);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    url_.host = std::move(*parsed);
    buffer_.clear();
    return {};
}

Step UrlParser::host(int c)
{
    if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) {
            return std::unexpected(k_empty_host);
        }
        state_ = State::port;
        return take_host(buffer_);
    }
    if (ends_authority(c)) {
        --pointer_;
        if (special_ && buffer_.empty()) {
            return std::unexpected(k_empty_host);
        }
        state_ = State::path_start;
        return take_host(buffer_);
    }
    // Brackets are tracked so that "[::1]:80" splits only at the colon after ']'.
    if (c == '[') {
        inside_brackets_ = true;
    } else if (c == ']') {
        inside_brackets_ = false;
    }
    buffer_ += static_cast<char>(c);
    return {};
}

Step UrlParser::port(int c)
{
    if (is_ascii_digit(c)) {
        buffer_ += static_cast<char>(c);
        return {};
    }
    if (!ends_authority(c)) {
        return std::unexpected(k_invalid_port);
    }
    if (!buffer_.empty()) {
        // Leading zeros are allowed; the value saturates just above the range.
        unsigned value = 0;
        for (const char digit : buffer_) {
            // Clamping at 65536 keeps a long run of digits from overflowing; "0000080" gives 80.
            value = std::min(value * 10 + static_cast<unsigned>(digit - '0'), 65536u);
        }
        if (value > 65535) {
            return std::unexpected(k_invalid_port);
        }
        if (default_port(url_.scheme) != value) {
            url_.port = static_cast<std::uint16_t>(value);
        }
        buffer_.clear();
    }
    state_ = State::path_start;
    --pointer_;
    return {};
}

Step UrlParser::file(int c)
{
    // A file URL always gets a host, empty unless file_host finds one.
    url_.host.emplace();
    if (c == '/' || c == '\\') {
        state_ = State::file_slash;
    } else {
        state_ = State::path;
        --pointer_;
    }
    return {};
}

Step UrlParser::file_slash(int c)
{
    if (c == '/' || c == '\\') {
        state_ = State::file_host;
    } else {
        state_ = State::path;
        --pointer_;
    }
    return {};
}

Step UrlParser::file_host(int c)
{
    // Collects the host until a slash, backslash, '?', '#' or the end.
    if (c != k_eof && c != '/' && c != '\\' && c != '?' && c != '#') {
        buffer_ += static_cast<char>(c);
        return {};
    }
    --pointer_;
    // "file://C:/x" names a drive, not a host: the buffer becomes the first path segment.
    if (is_windows_drive_letter(buffer_)) {
        state_ = State::path;
        return {};
    }
    state_ = State::path_start;
    if (buffer_.empty()) {
        return {};
    }
    if (const Step taken = take_host(buffer_); !taken) {
        return taken;
    }
    // "localhost" is stored as the empty host.
    if (url_.host == "localhost") {
        url_.host->clear();
    }
    return {};
}

Step UrlParser::path_start(int c)
{
    // A special URL consumes one leading slash or backslash, and the path state reads the rest. A
    // non-special URL at the end does nothing, so its path stays empty.
    if (special_) {
        state_ = State::path;
        if (!is_slash(c)) {
            --pointer_;
        }
    } else if (c == '?' || c == '#') {
        begin_query_or_fragment(c);
    } else if (c != k_eof) {
        state_ = State::path;
        if (c != '/') {
            --pointer_;
        }
    }
    return {};
}

void UrlParser::begin_query_or_fragment(int c)
{
    if (c == '?') {
        url_.query.emplace();
        state_ = State::query;
    } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::fragment;
    }
}

// A file URL keeps its drive letter.
void UrlParser::shorten_path()
{
    if (url_.scheme == "file" && segments_.size() == 1 &&
        is_windows_drive_letter(segments_.front(), true)) {
        return;
    }
    if (!segments_.empty()) {
        segments_.pop_back();
    }
}

Step UrlParser::path(int c)
{
    if (c != k_eof && !is_slash(c) && c != '?' && c != '#') {
        // Bytes are escaped one at a time with the path set, so a space in a segment becomes
        // "%20".
        append_encoded(buffer_, static_cast<char>(c), in_path_set);
        return {};
    }
    // ".." removes the previous segment. When it is not followed by a slash, an empty segment is
    // added, so "/a/b/.." becomes "/a/" while "/a/../b" becomes "/b".
    if (is_double_dot_segment(buffer_)) {
        shorten_path();
        if (!is_slash(c)) {
            segments_.emplace_back();
        }
    } else if (is_single_dot_segment(buffer_)) {
        // A final "." leaves an empty segment, so "/a/." becomes "/a/".
        if (!is_slash(c)) {
            segments_.emplace_back();
        }
    } else {
        // Only the first segment of a file URL is normalized, so "C|" becomes "C:".
        if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(buffer_)) {
            buffer_[1] = ':';
        }
        segments_.push_back(buffer_);
    }
    buffer_.clear();
    begin_query_or_fragment(c);
    return {};
}

Step UrlParser::opaque_path(int c)
{
    if (c == '?' || c == '#') {
        begin_query_or_fragment(c);
    } else if (c != k_eof) {
        // Only controls and non-ASCII bytes are escaped here, so a space in "mailto:a b" is kept.
        append_encoded(url_.path, static_cast<char>(c), in_c0_control_set);
    }
    return {};
}

Step UrlParser::query(int c)
{
    if (c != k_eof && c != '#') {
        buffer_ += static_cast<char>(c);
        return {};
    }
    // The query is escaped only once it is complete. Special schemes also escape '\'', which
    // becomes "%27".
    const EncodeSet set = special_ ? in_special_query_set : in_query_set;
    for (const char b : buffer_) {
        append_encoded(*url_.query, b, set);
    }
    buffer_.clear();
    begin_query_or_fragment(c);
    return {};
}

Step UrlParser::fragment(int c)
{
    if (c != k_eof) {
        // A further '#' is not in the fragment set, so "x#a#b" keeps "a#b" as its fragment.
        append_encoded(*url_.fragment, static_cast<char>(c), in_fragment_set);
    }
    return {};
}

} // namespace

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only "%" followed by two hex digits is decoded. "a%2Fb" becomes "a/b", while "%zz" and a
        // final "%4" are copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() &&
            is_ascii_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
            is_ascii_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                     hex_value(static_cast<unsigned char>(text[i + 2])));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::expected<ParsedUrl, std::string> parse_url(std::string_view raw)
{
    // The failure is a copy of the fixed message text.
    return UrlParser{preprocess(raw)}.run();
}

std::string serialize_url(const ParsedUrl& url)
{
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ":" + url.password;
            }
            out += "@";
        }
        out += *url.host;
        // The parser leaves the port unset when it is the scheme's default, so the default never
        // appears here.
        if (url.port) {
            out.append(":").append(std::to_string(*url.port));
        }
    } else if (url.path.starts_with("//")) {
        // Keeps a path that starts with an empty segment from reading as an authority.
        out += "/.";
    }
    out += url.path;
    // A present but empty query or fragment still writes its '?' or '#'.
    if (url.query) {
        out += "?" + *url.query;
    }
    if (url.fragment) {
        out += "#" + *url.fragment;
    }
    return out;
}

} // namespace inventario
