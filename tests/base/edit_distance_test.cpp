#include "base/edit_distance.h"

#include <gtest/gtest.h>

#include <string_view>

namespace inventario {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsSubstitutionsAndSwaps)
{
    struct Case {
        std::string_view a;
        std::string_view b;
        std::size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},
        {"", "abc", 3},
        {"key", "key", 0},
        {"key", "keys", 1},         // insertion at the end
        {"database", "dtabase", 1}, // deletion
        {"contact", "contect", 1},  // substitution
        {"contact", "cnotact", 1},  // swap of neighbours
        {"ab", "ba", 1},            // a swap at the very start
        {"abc", "ca", 3},           // no byte edited twice: not 2
        {"kitten", "sitting", 3},
        {"support", "xyz", 7},
        {"Key", "key", 1}, // bytes, not letters without case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance);
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance);
    }
}

} // namespace
} // namespace inventario
