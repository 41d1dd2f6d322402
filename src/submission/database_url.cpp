/*
 * Turns a connection URL into ConnectionOptions in two stages. parse_url runs the URL Standard's
 * state machine with only the rules for schemes that are not special. It preprocesses the raw text
 * and walks it one byte at a time, with a buffer that each state fills and flushes. Each component
 * is percent-encoded with its own encode set, and bracketed hosts go through the IPv6 parser and
 * serializer. parse_database_url then checks scheme and host, percent-decodes user, password and
 * the first path segment, and applies each form-decoded query pair through apply_parameter,
 * checking the pool limits only after all pairs; serialize_url writes a ParsedUrl back as text.
 */
#include "submission/database_url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "inventory/capacity.h"
#include "inventory/text.h"
#include "submission/submission_error.h"

namespace inventario {

namespace {

// Failure texts that parse_url returns; parse_database_url passes whichever one it gets through
// url_parse_failure_text.
constexpr std::string_view k_empty_host = "empty host";
constexpr std::string_view k_invalid_port = "invalid port number";
constexpr std::string_view k_invalid_ipv6 = "invalid IPv6 address";
constexpr std::string_view k_invalid_domain_character = "invalid domain character";
constexpr std::string_view k_relative_without_base = "relative URL without a base";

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

// Only meaningful for a byte that is_ascii_hex_digit accepts: OR-ing 0x20 folds 'A'..'F' onto
// 'a'..'f', so 'B' (0x42) becomes 'b' (0x62) and yields 11.
int hex_value(int c)
{
    if (is_ascii_digit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// Changes only 'A'..'Z'; every other value, including a byte above 0x7F, passes through as it is.
char ascii_lower(int c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// The percent-encode sets work on bytes: every byte of a non-ASCII code point is above 0x7E and
// thus in every set, so encoding byte by byte equals encoding the code point's UTF-8 form.
using EncodeSet = bool (*)(unsigned char);

// Every encode set below widens this one, so each of them encodes every control byte, DEL and
// every non-ASCII byte.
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

bool in_path_set(unsigned char b)
{
    return in_query_set(b) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
}

// The range '[' to '^' covers '[', '\\', ']' and '^'.
bool in_userinfo_set(unsigned char b)
{
    return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
           (b >= '[' && b <= '^') || b == '|';
}

// Copies the byte or writes '%' and two upper-case hex digits: a space in the path set becomes %20
// (0x20 >> 4 is 2, 0x20 & 0x0F is 0), and a byte 0xC3 becomes %C3.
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

// The bytes an opaque host may not hold; '%' is not among them, so a percent sign passes into the
// host unchanged.
bool is_forbidden_host_code_point(char c)
{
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

using Ipv6Address = std::array<std::uint16_t, 8>;

// The IPv6 parser of the URL Standard, for the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input)
{
    // compress is the piece index where "::" stood; at() turns a read past the end into k_eof, so
    // no look-ahead needs its own bounds check.
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t i) {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : k_eof;
    };

    // A leading ':' must be the start of "::"; both colons are skipped and the compression is
    // recorded at piece 1.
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
        // A lone ':' here is the second colon of "::", since the piece parse below consumes the
        // colon after each piece; a second "::" fails.
        if (at(pointer) == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four hex digits make one piece; a fifth digit ends the loop and then fails below
        // as neither ':' nor the end.
        while (length < 4 && is_ascii_hex_digit(at(pointer))) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0) {
                return std::nullopt;
            }
            // Steps back over the digits just read so they are reparsed as decimal; the IPv4 part
            // needs two free pieces, hence the limit of index 6.
            pointer -= length;
            if (piece_index > 6) {
                return std::nullopt;
            }
            int numbers_seen = 0;
            while (at(pointer) != k_eof) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_ascii_digit(at(pointer))) {
                    return std::nullopt;
                }
                while (is_ascii_digit(at(pointer))) {
                    const auto number = static_cast<unsigned>(at(pointer) - '0');
                    // A number that began with 0 may not continue, so "01" fails; any number above
                    // 255 fails as well.
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return std::nullopt;
                    }
                    ++pointer;
                }
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return std::nullopt;
            }
            break;
        }
        // A ':' after a piece must be followed by more input, so a trailing single colon fails,
        // and any byte other than ':' or the end fails too.
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == k_eof) {
                return std::nullopt;
            }
        } else if (at(pointer) != k_eof) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Moves the pieces read after the compression point to the end. For "1::2", piece 1 sits at
    // index 0 and 2 at index 2 with compress 2, so one swap puts 2 at index 7, giving
    // 1:0:0:0:0:0:0:2. Without "::" exactly eight pieces must have been read.
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

// The address in brackets, with the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const Ipv6Address& address)
{
    std::optional<std::size_t> compress;
    // Only a run of two or more zero pieces is compressed, and a later run must be strictly longer
    // to win, so the first of two equal runs is chosen.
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
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        // The previous piece already wrote its ':', so one more makes "::"; at index 0 both colons
        // are written. For 2001:db8:0:0:1:0:0:0 the run at index 5 wins, giving
        // [2001:db8:0:0:1::].
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        // Writes hex digits without leading zeros, most significant first; the empty check makes a
        // zero piece "0".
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

// The host parser for a URL whose scheme is not special: a bracketed IPv6 address or an opaque
// host.
std::expected<std::string, std::string> parse_host(std::string_view input)
{
    // A '[' without a closing ']' at the end fails; "[]" passes this check and then fails in
    // parse_ipv6, which reads no pieces.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return std::unexpected(std::string{k_invalid_ipv6});
        }
        const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::unexpected(std::string{k_invalid_ipv6});
        }
        return serialize_ipv6(*address);
    }
    std::string host;
    // An opaque host keeps its bytes, encoding only those in the C0 control set, such as each byte
    // of a non-ASCII character; one forbidden byte fails the whole host.
    for (const char c : input) {
        if (is_forbidden_host_code_point(c)) {
            return std::unexpected(std::string{k_invalid_domain_character});
        }
        append_encoded(host, c, in_c0_control_set);
    }
    return host;
}

// Only a is lowered; callers pass b already in lower case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

bool is_single_dot_segment(std::string_view s)
{
    return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

// Dot segments may be spelled with %2e in either case, so "%2E%2e" counts as "..".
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
    // Compares bytes, so a byte at or above 0x80 is never trimmed.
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
        // Inside the text only tab, line feed and carriage return are removed; other controls stay
        // for the encode sets to handle.
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
            out += text[i];
        }
    }
    return out;
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' not followed by two hex digits stays as it is, so "%4" and "%zz" pass through,
        // while "%41" becomes 'A'.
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

// A percent-encoded component as UTF-8 text; nullopt when the component is empty.
std::optional<std::string> decoded_component(std::string_view encoded)
{
    if (encoded.empty()) {
        return std::nullopt;
    }
    return decode_utf8(percent_decode(encoded));
}

// One name and value of an application/x-www-form-urlencoded text: "+" is a space, then
// percent-decoding, then UTF-8 decoding with replacement.
std::string form_decode(std::string_view text)
{
    // The '+' becomes a space before percent-decoding, so "%2B" still decodes to a literal '+'.
    std::string spaced{text};
    for (char& c : spaced) {
        if (c == '+') {
            c = ' ';
        }
    }
    return decode_utf8(percent_decode(spaced));
}

std::string invalid_value_text(std::string_view value, std::string_view name)
{
    std::string text = "Invalid value `";
    text += value;
    text += "' for URL parameter `";
    text += name;
    text += "'";
    return text;
}

// Accepts only the exact lower-case words; "True" or "1" is an invalid value.
std::optional<bool> parse_switch(std::string_view value)
{
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

// Applies one query parameter to the options; on failure the URL text.
std::expected<void, std::string> apply_parameter(ConnectionOptions& options, std::string_view name,
                                                 std::string_view value)
{
    // pool_min is compared with pool_max only after every parameter is applied, so their order in
    // the query does not matter; any parameter given twice keeps its last value.
    if (name == "pool_min" || name == "pool_max") {
        const bool is_max = name == "pool_max";
        const std::optional<std::int64_t> number = parse_whole_number(value);
        // A maximum of 0 leaves no room for the one connection a submission takes.
        if (!number || *number < 0 || (is_max && *number == 0)) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (is_max ? options.pool_max : options.pool_min) = *number;
        return {};
    }
    if (name == "check_health" || name == "reset_connection") {
        const std::optional<bool> on = parse_switch(value);
        if (!on) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (name == "check_health" ? options.check_health : options.reset_connection) = *on;
        return {};
    }
    if (name == "read_timeout" || name == "write_timeout") {
        const std::optional<std::int64_t> seconds = parse_whole_number(value);
        // The bound is the range of unsigned, the type the timeout fields are assigned from the
        // cast below.
        if (!seconds || *seconds < 0 || *seconds > std::numeric_limits<unsigned>::max()) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (name == "read_timeout" ? options.read_timeout_seconds : options.write_timeout_seconds) =
            static_cast<unsigned>(*seconds);
        return {};
    }
    if (name == "ssl_mode") {
        constexpr std::pair<std::string_view, SslMode> modes[] = {
            {"disabled", SslMode::disabled},
            {"required", SslMode::required},
            {"verify_ca", SslMode::verify_ca},
            {"verify_identity", SslMode::verify_identity}};
        for (const auto& [text, mode] : modes) {
            if (value == text) {
                options.ssl_mode = mode;
                return {};
            }
        }
        return std::unexpected(invalid_value_text(value, name));
    }
    // A parameter with no '=' arrives here as an empty value, which these two refuse.
    if (name == "ssl_ca" || name == "server_public_key") {
        if (value.empty()) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (name == "ssl_ca" ? options.ssl_ca : options.server_public_key) = std::string{value};
        return {};
    }
    // Any other name, including one that differs only in case, fails the whole URL.
    std::string text = "Unknown URL parameter `";
    text += name;
    text += "'";
    return std::unexpected(std::move(text));
}

} // namespace

// Every scheme takes the path of a scheme that is not special: the only scheme accepted is "mysql",
// and any other fails as unsupported whatever its special rules would make of the rest.
std::expected<ParsedUrl, std::string> parse_url(std::string_view raw)
{
    enum class State {
        scheme_start,
        scheme,
        path_or_authority,
        authority,
        host,
        port,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };
    const auto fail = [](std::string_view text) { return std::unexpected(std::string{text}); };

    // The parse works on the preprocessed copy; size is signed because several states step the
    // pointer back before the loop's increment.
    const std::string input = preprocess(raw);
    const auto size = static_cast<std::ptrdiff_t>(input.size());
    ParsedUrl url;
    std::vector<std::string> segments;
    bool opaque_path = false;
    State state = State::scheme_start;
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;

    // The loop runs once more with the pointer at size, where c is k_eof, so each state can flush
    // its buffer; a state that steps back there is brought to the end again before the check below
    // stops the loop.
    for (std::ptrdiff_t pointer = 0;; ++pointer) {
        const int c = pointer < size ? static_cast<unsigned char>(input[pointer]) : k_eof;
        switch (state) {
        case State::scheme_start:
            // Without a scheme the input is relative, and there is no base to resolve it by.
            if (!is_ascii_alpha(c)) {
                return fail(k_relative_without_base);
            }
            buffer += ascii_lower(c);
            state = State::scheme;
            break;
        case State::scheme:
            if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer += ascii_lower(c);
            } else if (c == ':') {
                url.scheme = std::exchange(buffer, {});
                // After the scheme's ':', a '/' leads toward an authority and is consumed here;
                // anything else, as in "mysql:x", makes the path opaque.
                if (pointer + 1 < size && input[pointer + 1] == '/') {
                    state = State::path_or_authority;
                    ++pointer;
                } else {
                    opaque_path = true;
                    state = State::opaque_path;
                }
            } else {
                return fail(k_relative_without_base);
            }
            break;
        case State::path_or_authority:
            // A second '/' starts the authority; otherwise the byte is reread by the path state,
            // as in "mysql:/db".
            if (c == '/') {
                state = State::authority;
            } else {
                state = State::path;
                --pointer;
            }
            break;
        case State::authority:
            if (c == '@') {
                // Only the last "@" ends the user information; earlier ones belong to it.
                if (at_sign_seen) {
                    buffer.insert(0, "%40");
                }
                at_sign_seen = true;
                // The first ':' in the buffer splits user from password; each later ':' is encoded
                // into the password as %3A.
                for (const char b : buffer) {
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_encoded(password_token_seen ? url.password : url.username, b,
                                   in_userinfo_set);
                }
                buffer.clear();
            } else if (c == k_eof || c == '/' || c == '?' || c == '#') {
                if (at_sign_seen && buffer.empty()) {
                    return fail(k_empty_host);
                }
                // The host is reparsed from the bytes after the last '@': the pointer steps back
                // by the buffer's length plus the current byte, and the loop's increment lands on
                // the first host byte.
                pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::host;
            } else {
                buffer += static_cast<char>(c);
            }
            break;
        case State::host:
            // Tracking brackets keeps the colons of an IPv6 address from being read as the port
            // separator.
            if (c == ':' && !inside_brackets) {
                if (buffer.empty()) {
                    return fail(k_empty_host);
                }
                auto host = parse_host(buffer);
                if (!host) {
                    return std::unexpected(std::move(host.error()));
                }
                url.host = std::move(*host);
                buffer.clear();
                state = State::port;
            } else if (c == k_eof || c == '/' || c == '?' || c == '#') {
                --pointer;
                auto host = parse_host(buffer);
                if (!host) {
                    return std::unexpected(std::move(host.error()));
                }
                url.host = std::move(*host);
                buffer.clear();
                state = State::path_start;
            } else {
                if (c == '[') {
                    inside_brackets = true;
                } else if (c == ']') {
                    inside_brackets = false;
                }
                buffer += static_cast<char>(c);
            }
            break;
        case State::port:
            if (is_ascii_digit(c)) {
                buffer += static_cast<char>(c);
            } else if (c == k_eof || c == '/' || c == '?' || c == '#') {
                if (!buffer.empty()) {
                    // Leading zeros are allowed; the value saturates just above the range.
                    unsigned value = 0;
                    for (const char digit : buffer) {
                        // Clamping at 65536 keeps a long run of digits from overflowing: "99999"
                        // ends at 65536 and fails, while "0080" gives 80.
                        value = std::min(value * 10 + static_cast<unsigned>(digit - '0'), 65536u);
                    }
                    if (value > 65535) {
                        return fail(k_invalid_port);
                    }
                    url.port = static_cast<std::uint16_t>(value);
                    buffer.clear();
                }
                state = State::path_start;
                --pointer;
            } else {
                return fail(k_invalid_port);
            }
            break;
        case State::path_start:
            // A '/' is consumed here as the separator before the first segment; any other byte is
            // stepped back for the path state to read.
            if (c == '?') {
                url.query.emplace();
                state = State::query;
            } else if (c == '#') {
                url.fragment.emplace();
                state = State::fragment;
            } else if (c != k_eof) {
                state = State::path;
                if (c != '/') {
                    --pointer;
                }
            }
            break;
        case State::path:
            if (c == k_eof || c == '/' || c == '?' || c == '#') {
                // ".." removes the last segment and "." adds nothing; at the end of the path
                // either one leaves an empty segment so the path keeps its trailing '/': "/a/b/.."
                // becomes "/a/".
                if (is_double_dot_segment(buffer)) {
                    if (!segments.empty()) {
                        segments.pop_back();
                    }
                    if (c != '/') {
                        segments.emplace_back();
                    }
                } else if (is_single_dot_segment(buffer)) {
                    if (c != '/') {
                        segments.emplace_back();
                    }
                } else {
                    segments.push_back(buffer);
                }
                buffer.clear();
                if (c == '?') {
                    url.query.emplace();
                    state = State::query;
                } else if (c == '#') {
                    url.fragment.emplace();
                    state = State::fragment;
                }
            } else {
                // Bytes are encoded as they arrive, so the dot checks above see only a "%2e" that
                // the input itself spelled, never one made by encoding.
                append_encoded(buffer, static_cast<char>(c), in_path_set);
            }
            break;
        case State::opaque_path:
            if (c == '?') {
                url.query.emplace();
                state = State::query;
            } else if (c == '#') {
                url.fragment.emplace();
                state = State::fragment;
            } else if (c != k_eof) {
                // An opaque path encodes only C0 controls and non-ASCII bytes and is never split
                // into segments.
                append_encoded(url.path, static_cast<char>(c), in_c0_control_set);
            }
            break;
        case State::query:
            if (c == k_eof || c == '#') {
                // The query is encoded and kept whole; it is split at '&' only in
                // parse_database_url.
                for (const char b : buffer) {
                    append_encoded(*url.query, b, in_query_set);
                }
                buffer.clear();
                if (c == '#') {
                    url.fragment.emplace();
                    state = State::fragment;
                }
            } else {
                buffer += static_cast<char>(c);
            }
            break;
        case State::fragment:
            if (c != k_eof) {
                append_encoded(*url.fragment, static_cast<char>(c), in_fragment_set);
            }
            break;
        }
        if (pointer >= size) {
            break;
        }
    }

    // Each segment gets a leading '/', so segments ["db"] give "/db" and an empty list leaves the
    // path empty.
    if (!opaque_path) {
        for (const std::string& segment : segments) {
            url.path += '/';
            url.path += segment;
        }
    }
    return url;
}

std::expected<ConnectionOptions, std::string> parse_database_url(std::string_view text)
{
    const std::expected<ParsedUrl, std::string> parsed = parse_url(text);
    if (!parsed) {
        return std::unexpected(url_parse_failure_text(parsed.error()));
    }
    const ParsedUrl& url = *parsed;
    if (url.scheme != "mysql") {
        return std::unexpected("URL scheme `" + url.scheme + "' is not supported");
    }
    // An empty host is a valid URL but names no server to connect to.
    if (!url.host || url.host->empty()) {
        return std::unexpected(std::string{"Invalid or incomplete connection URL"});
    }

    ConnectionOptions options;
    options.host = *url.host;
    // parse_host returns an IPv6 host in brackets; the connection gets the address without them,
    // while host keeps the URL form.
    options.connect_host = options.host.front() == '['
                               ? options.host.substr(1, options.host.size() - 2)
                               : options.host;
    if (url.port) {
        options.port = *url.port;
    }
    options.user = decoded_component(url.username);
    options.password = decoded_component(url.password);
    // With a host, the path is empty or starts with "/"; the database is its first segment.
    if (!url.path.empty()) {
        // For "/db/x" the database is "db"; for "/" the segment is empty and the database stays
        // unset.
        const std::string_view rest = std::string_view{url.path}.substr(1);
        options.database = decoded_component(rest.substr(0, rest.find('/')));
    }

    if (url.query) {
        const std::string_view query = *url.query;
        std::size_t begin = 0;
        // The <= lets the pair after the last '&' be read, and empty pairs from "&&" or a trailing
        // '&' are skipped: "a=1&&b" yields a=1 and b with an empty value.
        while (begin <= query.size()) {
            const std::size_t end = std::min(query.find('&', begin), query.size());
            const std::string_view pair = query.substr(begin, end - begin);
            begin = end + 1;
            if (pair.empty()) {
                continue;
            }
            const std::size_t equals = pair.find('=');
            const std::string name = form_decode(pair.substr(0, equals));
            // Only the first '=' splits, so in "ssl_ca=a=b" the value is "a=b".
            const std::string value = equals == std::string_view::npos
                                          ? std::string{}
                                          : form_decode(pair.substr(equals + 1));
            if (auto applied = apply_parameter(options, name, value); !applied) {
                return std::unexpected(std::move(applied.error()));
            }
        }
    }
    // Checked here because either limit may come in any order or alone; a limit not given keeps
    // the value ConnectionOptions starts with.
    if (options.pool_min > options.pool_max) {
        return std::unexpected("Invalid pool constraints: pool_min (" +
                               std::to_string(options.pool_min) + ") > pool_max (" +
                               std::to_string(options.pool_max) + ")");
    }
    return options;
}

std::string serialize_url(const ParsedUrl& url)
{
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        // User and password are written as stored, already percent-encoded; the '@' appears only
        // when one of them is non-empty.
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ":" + url.password;
            }
            out += "@";
        }
        out += *url.host;
        if (url.port) {
            out += ":" + std::to_string(*url.port);
        }
    } else if (url.path.starts_with("//")) {
        // Keeps a path that starts with an empty segment from reading as an authority.
        out += "/.";
    }
    out += url.path;
    if (url.query) {
        out += "?" + *url.query;
    }
    if (url.fragment) {
        out += "#" + *url.fragment;
    }
    return out;
}

} // namespace inventario
