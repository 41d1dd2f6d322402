#include "base/bounded_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace inventario {
namespace {

// A file as the reads see it: its bytes in pieces of at most `piece`, or 'z' without end, or a
// failed read once `fail_at` bytes have been given.
struct ScriptedFile {
    std::string content;
    std::size_t piece = 4;
    bool endless = false;
    std::size_t fail_at = std::numeric_limits<std::size_t>::max();

    std::size_t given = 0;
    int reads = 0;

    std::expected<std::size_t, Failure> read(std::span<char> buffer)
    {
        ++reads;
        if (buffer.empty()) {
            ADD_FAILURE() << "a read into no room";
            return 0;
        }
        if (given >= fail_at) {
            return std::unexpected(Failure{FailureKind::os_error, 5, "Input/output error"});
        }
        // A loop that reads on past its bound would never end on an endless file.
        if (given > 1000) {
            ADD_FAILURE() << "read far past the bound";
            return 0;
        }
        const std::size_t left = endless ? piece : content.size() - given;
        const std::size_t count = std::min({piece, left, buffer.size()});
        if (endless) {
            std::fill_n(buffer.data(), count, 'z');
        } else {
            std::copy_n(content.data() + given, count, buffer.data());
        }
        given += count;
        return count;
    }
};

TEST(ReadBounded, KeepsToTheBoundWhateverTheFileStatedOrDoesWhileRead)
{
    constexpr std::size_t bound = 10;
    const std::string too_large = "is larger than 10 bytes";
    struct Case {
        const char* name;
        std::uintmax_t stated_size;
        ScriptedFile file;
        std::string bytes;   // what the read gives when it succeeds
        std::string failure; // its failure's message otherwise
    };
    const Case cases[] = {
        {"an empty file", 0, {.content = ""}, "", ""},
        {"a file of the bound in pieces",
         10,
         {.content = "0123456789", .piece = 3},
         "0123456789",
         ""},
        {"a file that grows to the bound while read",
         4,
         {.content = "0123456789"},
         "0123456789",
         ""},
        {"a file that grows past the bound while read",
         4,
         {.content = "0123456789A"},
         "",
         too_large},
        {"a file that states no size (as in /proc) and holds the bound",
         0,
         {.content = "0123456789", .piece = 1},
         "0123456789",
         ""},
        {"a file that states no size and holds more than the bound",
         0,
         {.content = "0123456789AB", .piece = 1},
         "",
         too_large},
        {"a file that shrinks while read", 8, {.content = "abc"}, "abc", ""},
        {"a file without end", 0, {.content = "", .piece = 7, .endless = true}, "", too_large},
        {"a stated size past the bound", 11, {.content = "0123456789A"}, "", too_large},
        {"the largest stated size",
         std::numeric_limits<std::uintmax_t>::max(),
         {.content = "x"},
         "",
         too_large},
        {"a read that fails midway",
         10,
         {.content = "0123456789", .fail_at = 4},
         "",
         "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFile file = c.file;
        const auto read = read_bounded(
            [&file](std::span<char> buffer) { return file.read(buffer); }, c.stated_size, bound);
        if (c.failure.empty()) {
            ASSERT_TRUE(read.has_value()) << describe(read.error());
            EXPECT_EQ(*read, c.bytes);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().message, c.failure);
            EXPECT_EQ(read.error().kind,
                      c.failure == too_large ? FailureKind::invalid_data : FailureKind::os_error);
        }
        // One byte past the bound is all it takes to tell a file too large.
        EXPECT_LE(file.given, bound + 1);
        if (c.stated_size > bound) {
            EXPECT_EQ(file.reads, 0) << "the stated size alone says it is too large";
        }
    }
}

} // namespace
} // namespace inventario
