/*
 * Builds SMBIOS tables byte by byte and checks memory_device_sizes. That function walks the
 * structures and returns the size in bytes of each populated memory device, or an SmbiosFault with
 * the offset of the structure it could not read. structure lays out one header, formatted area and
 * string set, and memory_device writes the size words into a type 17 structure. concat joins these
 * into a table, usually closed by a type 127 end structure.
 */
#include "wmic_provider/smbios.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace wmic_provider {
namespace {

using Bytes = std::vector<std::byte>;

void append(Bytes& bytes, std::initializer_list<int> values)
{
    for (const int value : values) {
        bytes.push_back(static_cast<std::byte>(value));
    }
}

// Writes the low width bytes of value, least significant first, as SMBIOS stores its words: 0x1234
// with width 2 gives 0x34 then 0x12.
void append_word(Bytes& bytes, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    }
}

// One structure: header, a formatted area of the given length, and its strings.
Bytes structure(int type, std::size_t length, const std::vector<std::string>& strings = {})
{
    Bytes bytes;
    // Reserved first: g++ 12 at -O3 takes the resize below for an overflow otherwise.
    bytes.reserve(length + 2);
    // The header holds the type, the length of the formatted area including these four bytes, and
    // a handle word; resize then pads the formatted area with zeros up to length.
    append(bytes, {type, static_cast<int>(length), 0x34, 0x12});
    bytes.resize(length);
    // A structure without strings ends in two zero bytes; with strings, each is zero-terminated
    // and one more zero closes the set.
    if (strings.empty()) {
        append(bytes, {0, 0});
    }
    for (const std::string& text : strings) {
        for (const char c : text) {
            bytes.push_back(static_cast<std::byte>(c));
        }
        append(bytes, {0});
    }
    if (!strings.empty()) {
        append(bytes, {0});
    }
    return bytes;
}

// A memory device structure of SMBIOS 2.8 (length 0x28) with the given size fields.
Bytes memory_device(std::uint32_t size, std::uint32_t extended = 0, std::size_t length = 0x28)
{
    Bytes bytes = structure(17, length, {"DIMM 0", "BANK 0"});
    Bytes field;
    append_word(field, size, 2);
    // The size word sits at offset 0x0C and the extended size at 0x1C; a length too short to hold
    // a field leaves that field out.
    if (length >= 0x0E) {
        std::copy(field.begin(), field.end(), bytes.begin() + 0x0C);
    }
    field.clear();
    append_word(field, extended, 4);
    if (length >= 0x20) {
        std::copy(field.begin(), field.end(), bytes.begin() + 0x1C);
    }
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

constexpr std::uint64_t k_mib = 1024 * 1024;

TEST(MemoryDeviceSizes, SizeEncodings)
{
    struct Case {
        const char* name;
        Bytes table;
        std::vector<std::uint64_t> expected;
    };
    const Bytes end = structure(127, 4);
    // A size word of 0x7FFF means the size is in the extended field, in MiB, with bit 31 dropped.
    // Bit 15 means KiB, so 0x8000 | 512 gives 524288 bytes. Sizes of 0 and 0xFFFF are skipped, as
    // is a size field the structure is too short to hold.
    const std::vector<Case> cases{
        {"MiB units", concat({memory_device(8192), end}), {8192 * k_mib}},
        {"KiB units (bit 15)", concat({memory_device(0x8000 | 512), end}), {512 * 1024}},
        {"zero KiB is an empty slot",
         concat({memory_device(0x8000), memory_device(1024), end}),
         {1024ull * 1024 * 1024}},
        {"extended size", concat({memory_device(0x7FFF, 65536), end}), {65536 * k_mib}},
        {"extended size ignores bit 31",
         concat({memory_device(0x7FFF, 0x8000'0000u | 4096), end}),
         {4096 * k_mib}},
        {"extended size missing from a short structure",
         concat({memory_device(0x7FFF, 0, 0x1C), end}),
         {}},
        {"empty slot skipped",
         concat({memory_device(0), memory_device(4096), end}),
         {4096 * k_mib}},
        {"unknown size skipped", concat({memory_device(0xFFFF), end}), {}},
        {"structure too short for a size field", concat({memory_device(4096, 0, 0x0C), end}), {}},
        {"other types ignored, order kept",
         concat({structure(0, 0x18, {"Vendor"}), memory_device(2048), structure(16, 0x17),
                 memory_device(1024), end}),
         {2048 * k_mib, 1024 * k_mib}},
        {"nothing after end of table",
         concat({memory_device(1024), end, memory_device(2048)}),
         {1024 * k_mib}},
        {"table without end structure", concat({memory_device(1024)}), {1024 * k_mib}},
        {"empty table", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sizes = memory_device_sizes(c.table);
        ASSERT_TRUE(sizes.has_value()) << describe(sizes.error());
        EXPECT_EQ(*sizes, c.expected);
    }
}

TEST(MemoryDeviceSizes, BrokenTablesAreErrors)
{
    struct Case {
        const char* name;
        Bytes table;
        SmbiosFault fault;
        std::size_t offset;
    };
    const Bytes first = memory_device(1024);
    Bytes bad_length = memory_device(1024);
    bad_length[1] = std::byte{2};
    Bytes past_end = memory_device(1024);
    past_end[1] = std::byte{0xFF};
    const Bytes whole = memory_device(2048);
    // Each fault carries the offset of the structure where reading stopped: 0 for the first
    // structure, first.size() for the one after it. A length of 2 is below the four-byte header,
    // 0xFF runs past the bytes given, and dropping the last byte leaves the strings without their
    // closing zero.
    const std::vector<Case> cases{
        {"ends inside a header", concat({first, {std::byte{17}, std::byte{0x28}}}),
         SmbiosFault::truncated_header, first.size()},
        {"length below the header", concat({first, bad_length}), SmbiosFault::bad_length,
         first.size()},
        {"length past the end", past_end, SmbiosFault::truncated_structure, 0},
        {"ends inside the formatted area", Bytes(whole.begin(), whole.begin() + 0x20),
         SmbiosFault::truncated_structure, 0},
        {"strings without their terminator", Bytes(whole.begin(), whole.end() - 1),
         SmbiosFault::unterminated_strings, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sizes = memory_device_sizes(c.table);
        ASSERT_FALSE(sizes.has_value());
        EXPECT_EQ(sizes.error().fault, c.fault);
        EXPECT_EQ(sizes.error().offset, c.offset);
        // The message from describe must include the offset in decimal.
        EXPECT_NE(describe(sizes.error()).find(std::to_string(c.offset)), std::string::npos);
    }
}

// Random bytes, and every prefix of a good table, must come back as a value or an error, never
// a read outside the table (the sanitizer build checks).
TEST(MemoryDeviceSizes, GarbageNeverReadsOutsideTheTable)
{
    const Bytes good = concat({structure(0, 0x18, {"Vendor"}), memory_device(0x7FFF, 16384),
                               memory_device(0x8000 | 256), structure(127, 4)});
    // Every prefix of the good table, from empty to whole, must return without reading past its
    // end.
    for (std::size_t length = 0; length <= good.size(); ++length) {
        const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        (void)memory_device_sizes(prefix);
    }
    std::mt19937 random{20240601};
    std::uniform_int_distribution<int> byte{0, 255};
    for (int round = 0; round < 2000; ++round) {
        // Each garbage table is 0 to 255 bytes long.
        Bytes garbage(static_cast<std::size_t>(byte(random)));
        for (std::byte& b : garbage) {
            b = static_cast<std::byte>(byte(random));
        }
        // Bias toward memory devices so the size decoding is reached too.
        if (!garbage.empty()) {
            garbage[0] = std::byte{17};
        }
        const auto sizes = memory_device_sizes(garbage);
        if (sizes) {
            // Each reported size needs a structure of at least a four-byte header, so a table can
            // report at most a quarter of its length in sizes.
            EXPECT_LE(sizes->size(), garbage.size() / 4);
        }
    }
    const auto whole = memory_device_sizes(good);
    ASSERT_TRUE(whole.has_value());
    // The expected sizes are 16384 MiB through the extended size and 256 KiB; the type 0 structure
    // with its string is passed over.
    EXPECT_EQ(*whole, (std::vector<std::uint64_t>{16384 * k_mib, 256 * 1024}));
}

} // namespace
} // namespace wmic_provider
