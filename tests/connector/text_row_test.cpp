#include "connector/bounded_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace inventario {
namespace {

// A packet's bytes in a heap block of exactly their length, as Connector/C's buffer may end right
// after them: a read of one byte past the end is one that the sanitizers see (a std::string's
// terminating NUL would hide it).
class ExactPacket {
public:
    explicit ExactPacket(const std::string& bytes)
        : bytes_{std::make_unique<unsigned char[]>(bytes.size())}, size_{bytes.size()}
    {
        std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    }

    std::span<const unsigned char> bytes() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_;
};

TEST(TextRow, SplitsARowIntoExactlyItsFields)
{
    using Fields = std::vector<RowField>;
    const std::string long_value(300, 'x');
    const std::string longer_value(70000, 'y');
    const struct {
        std::string name;
        std::string packet;
        std::size_t columns;
        std::optional<Fields> expected; // nullopt: refused
    } cases[] = {
        {"no columns", "", 0, Fields{}},
        {"one value",
         "\x03"
         "abc",
         1, Fields{"abc"}},
        {"NULL and the empty text", std::string{"\xfb\x00", 2}, 2, Fields{std::nullopt, ""}},
        {"NULL as the last byte", std::string{"\x01z\xfb", 3}, 2, Fields{"z", std::nullopt}},
        {"a two-byte length", std::string{"\xfc\x2c\x01", 3} + long_value, 1, Fields{long_value}},
        {"a three-byte length", std::string{"\xfd\x70\x11\x01", 4} + longer_value, 1,
         Fields{longer_value}},
        {"an eight-byte length", std::string{"\xfe\x02\x00\x00\x00\x00\x00\x00\x00", 9} + "ab", 1,
         Fields{"ab"}},
        {"a value longer than the packet",
         "\x03"
         "ab",
         1, std::nullopt},
        {"a value one byte longer than the packet", std::string{"\xfc\x2c\x01", 3} + "x", 1,
         std::nullopt},
        {"bytes after the last field",
         "\x01"
         "a"
         "\x01"
         "b",
         1, std::nullopt},
        {"a field missing",
         "\x01"
         "a",
         2, std::nullopt},
        {"no length form", "\xff", 1, std::nullopt},
        // Each length form with the packet ending before its last byte.
        {"a two-byte length, its first byte only", "\xfc", 1, std::nullopt},
        {"a two-byte length cut short", "\xfc\x01", 1, std::nullopt},
        {"a three-byte length cut short", std::string{"\xfd\x01\x00", 3}, 1, std::nullopt},
        {"an eight-byte length cut short", std::string{"\xfe\x01\x00\x00\x00\x00\x00\x00", 8}, 1,
         std::nullopt},
        {"the second field's length cut short",
         std::string{"\x01"
                     "a"
                     "\xfd\x01\x00",
                     5},
         2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactPacket packet{c.packet};
        Fields fields(c.columns, std::string_view{"unset"});
        const bool split = split_text_row(packet.bytes(), fields);
        ASSERT_EQ(split, c.expected.has_value());
        if (split) {
            EXPECT_EQ(fields, *c.expected);
        }
    }
}

} // namespace
} // namespace inventario
