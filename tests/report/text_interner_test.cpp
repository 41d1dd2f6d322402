#include "report/text_interner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inventario {
namespace {

TEST(TextInterner, GivesEachDistinctTextOneIdThatKeepsItsBytesWhileTheTableGrows)
{
    TextInterner texts;
    const std::string long_text(200 * 1024, 'x'); // past a shared block: stored apart
    std::vector<std::string> added{"", "Dell Inc.", "dell inc.", long_text, "16 GB"};
    for (int i = 0; i < 20000; ++i) {
        added.push_back("PC-" + std::to_string(i));
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i].substr(0, 20));
        EXPECT_EQ(texts.add(added[i]), std::pair(static_cast<std::uint32_t>(i), true));
    }
    // Every text again: the first id, nothing added, the same bytes after all the growing.
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i].substr(0, 20));
        EXPECT_EQ(texts.add(added[i]), std::pair(static_cast<std::uint32_t>(i), false));
        EXPECT_EQ(texts.find(added[i]), static_cast<std::uint32_t>(i));
        EXPECT_EQ(texts.text(static_cast<std::uint32_t>(i)), added[i]);
    }
    EXPECT_EQ(texts.size(), added.size());
    EXPECT_EQ(texts.find("PC-20000"), std::nullopt);
    EXPECT_EQ(texts.find(std::string_view{"Dell\0Inc.", 9}), std::nullopt);
}

TEST(TextInterner, KeepsOnlyTheMarkedTextsInTheirOrderAndFreesTheRest)
{
    TextInterner texts;
    const std::string long_text(100 * 1024, 'y');
    const std::vector<std::string> added{"", "a", "b", long_text, "c", "d"};
    for (const std::string& text : added) {
        texts.intern(text);
    }
    const std::size_t before = texts.weight();
    const std::vector<std::uint32_t> ids = texts.keep({true, false, true, false, true});
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, TextInterner::k_dropped_text, 1,
                                               TextInterner::k_dropped_text, 2,
                                               TextInterner::k_dropped_text}));
    EXPECT_EQ(texts.size(), 3U);
    EXPECT_EQ(texts.text(1), "b");
    EXPECT_EQ(texts.find("c"), 2U);
    EXPECT_EQ(texts.find("a"), std::nullopt);
    EXPECT_EQ(texts.find(long_text), std::nullopt);
    EXPECT_LT(texts.weight() + long_text.size(), before);
    // A dropped text comes back as a new one.
    EXPECT_EQ(texts.add("a"), std::pair(3U, true));

    // Texts over many blocks, every third kept: each moves down in place, bytes intact.
    TextInterner many;
    std::vector<std::string> all;
    std::vector<bool> marked;
    for (int i = 0; i < 5000; ++i) {
        all.push_back(
            std::string(static_cast<std::size_t>(700 + i % 900), static_cast<char>('a' + i % 26)) +
            std::to_string(i));
        many.intern(all.back());
        marked.push_back(i % 3 == 0);
    }
    const std::vector<std::uint32_t> moved = many.keep(marked);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        if (marked[i]) {
            ASSERT_EQ(moved[i], i / 3);
            EXPECT_EQ(many.text(moved[i]), all[i]);
            EXPECT_EQ(many.find(all[i]), moved[i]);
        } else {
            EXPECT_EQ(moved[i], TextInterner::k_dropped_text);
            EXPECT_EQ(many.find(all[i]), std::nullopt);
        }
    }
    EXPECT_EQ(many.add("nuevo"), std::pair(static_cast<std::uint32_t>(many.size()), true));
    EXPECT_EQ(many.text(many.size() - 1), "nuevo");
}

} // namespace
} // namespace inventario
