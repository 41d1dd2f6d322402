#include "report/fleet_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace inventario {
namespace {

TEST(ClassifyChange, NamesWhatHappened)
{
    const struct {
        std::string_view field, old_value, new_value, old_list, new_list;
        std::optional<std::string_view> key;
    } cases[] = {
        {"total_memory", "16 GB", "8 GB", "8 GB, 8 GB", "8 GB", "memoria-baja"},
        {"total_memory", "8 GB", "16 GB", "8 GB", "8 GB, 8 GB", "memoria-alta"},
        // Byte counts, not texts: "12" sorts before "8", "512" after "2".
        {"total_memory", "12 GB", "8 GB", "", "", "memoria-baja"},
        {"total_memory", "512 MB", "2 GB", "", "", "memoria-alta"},
        {"total_memory", "2 GB", "1536 MB", "", "", "memoria-baja"},
        {"total_memory", " 8 GB", "16 GB ", "", "", "memoria-alta"},
        // A total that is no figure counts below every figure.
        {"total_memory", "16 GB", "", "", "", "memoria-baja"},
        {"total_memory", "16 GB", "16 gb", "", "", "memoria-baja"},
        {"total_memory", "", "16 GB", "", "", "memoria-alta"},
        {"total_memory", "desconocida", "otra", "", "", "memoria-alta"},
        {"total_memory", "0 KB", "0 B", "", "", "memoria-alta"},
        // Disks: the lists as multisets, the totals unused.
        {"total_disk", "480 GB", "465 GB", "465 GB, 15 GB", "465 GB", "disco-quitado"},
        {"total_disk", "465 GB", "480 GB", "465 GB", "465 GB, 15 GB", "disco-anadido"},
        {"total_disk", "465 GB", "931 GB", "465 GB", "931 GB", "disco-cambiado"},
        {"total_disk", "480 GB", "931 GB", "465 GB, 15 GB", "931 GB", "disco-cambiado"},
        {"total_disk", "480 GB", "494 GB", "465 GB, 15 GB", "465 GB, 29 GB", "disco-cambiado"},
        {"total_disk", "x", "y", "465 GB, 15 GB, 15 GB", "465 GB, 15 GB", "disco-quitado"},
        {"total_disk", "x", "y", "465 GB, 15 GB", "15 GB, 465 GB, 15 GB", "disco-anadido"},
        {"total_disk", "x", "y", "465 GB, 15 GB, 15 GB", "465 GB, 465 GB", "disco-cambiado"},
        {"total_disk", "x", "y", "465 GB,15 GB", " 465 GB ", "disco-quitado"},
        {"total_disk", "x", "y", "465 GB", "", "disco-quitado"},
        {"total_disk", "x", "y", "", "465 GB", "disco-anadido"},
        {"total_disk", "x", "y", "465 GB, 15 GB", "465 GB, 15 GB", "disco-cambiado"},
        {"cpu_name", "Intel(R) Core(TM) i5", "Intel(R) Core(TM) i7", "", "", "cpu"},
        {"computersystem_model", "HP ProBook 450 G7", "HP ProBook 450 G8", "", "", "modelo"},
        {"computersystem_username", "EMPRESA\\ana", "EMPRESA\\luis", "", "", "usuario"},
        {"user_name", "Ana", "Luis", "", "", std::nullopt},
        {"memories_sizes", "8 GB", "16 GB", "", "", std::nullopt},
        {"TOTAL_MEMORY", "16 GB", "8 GB", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + std::string(c.old_value) + " -> " +
                     std::string(c.new_value) + " [" + std::string(c.old_list) + "] -> [" +
                     std::string(c.new_list) + "]");
        const std::optional<ChangeKind> kind =
            classify_change(c.field, c.old_value, c.new_value, c.old_list, c.new_list);
        ASSERT_EQ(kind.has_value(), c.key.has_value());
        if (kind) {
            EXPECT_EQ(change_kind_key(*kind), *c.key);
        }
    }
}

TEST(FoldPersonName, FoldsCaseAccentsAndSpaces)
{
    const struct {
        std::string_view name, folded;
    } cases[] = {
        {"José García", "jose garcia"},
        {"jose  garcia", "jose garcia"},
        {"  JOSÉ\tGARCÍA \r\n", "jose garcia"},
        {"Jose\xCC\x81 Garci\xCC\x81"
         "a",
         "jose garcia"},                           // accents written apart (NFD)
        {"José\xC2\xA0García", "jose garcia"},     // no-break space
        {"José\xE3\x80\x80García", "jose garcia"}, // ideographic space
        {"MUÑOZ Peña", "munoz pena"},
        {"Straße", "strasse"},
        {"Æsa Østergård", "aesa ostergard"},
        {"Łukasz Żółć", "lukasz zolc"},
        {"Çağla Şahin", "cagla sahin"},
        {"Œuvre Ĳsbrand Þór", "oeuvre ijsbrand thor"},
        {"Ÿves ÿ", "yves y"},
        {"O'Brien-Smith", "o'brien-smith"},
        {"2 × 3 ÷ 4", "2 × 3 ÷ 4"},
        {"Δημήτρης", "Δημήτρης"}, // letters beyond Latin stay as they are
        {"", ""},
        {" \t ", ""},
        {"Jos\xE9 Garc\xED"
         "a",
         "jos\xEF\xBF\xBD garc\xEF\xBF\xBD"
         "a"}, // Latin-1 bytes
        {"Ana\xC3", "ana\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fold_person_name(c.name), c.folded);
    }
}

std::string utf8(char32_t c)
{
    if (c < 0x80) {
        return std::string(1, static_cast<char>(c));
    }
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

// Every letter of Latin-1 and Latin Extended-A becomes plain lower-case letters, and the capital
// and small letters of a pair fold alike; the pairs follow Unicode's layout of the two blocks.
TEST(FoldPersonName, FoldsEveryLatinLetterAsItsPair)
{
    for (char32_t c = 0xC0; c < 0x180; ++c) {
        if (c == 0xD7 || c == 0xF7) {
            continue; // multiplication and division signs
        }
        SCOPED_TRACE(utf8(c));
        const std::string folded = fold_person_name(utf8(c));
        ASSERT_FALSE(folded.empty());
        for (const char letter : folded) {
            EXPECT_TRUE((letter >= 'a' && letter <= 'z') || letter == '\'') << folded;
        }
        char32_t small = c;
        if (c < 0xDF) {
            small = c + 0x20;
        } else if ((c >= 0x100 && c < 0x138) || (c >= 0x14A && c < 0x178)) {
            small = c | 1;
        } else if ((c >= 0x139 && c < 0x149) || (c >= 0x179 && c < 0x17F)) {
            small = (c + 1) & ~char32_t{1};
        }
        if (small != c) {
            EXPECT_EQ(folded, fold_person_name(utf8(small))) << "small letter " << utf8(small);
        }
    }
}

TEST(ManufacturerGroup, GroupsKnownSpellings)
{
    const struct {
        std::string_view manufacturer, group;
    } cases[] = {
        {"HP", "HP"},
        {"Hewlett-Packard", "HP"},
        {"hewlett-packard", "HP"},
        {"  Hewlett-Packard \t", "HP"},
        {"HPE", "HPE"}, // another company
        {"LENOVO", "Lenovo"},
        {"Lenovo", "Lenovo"},
        {"Dell Inc.", "Dell"},
        {"DELL INC.", "Dell"},
        {"Dell Inc", "Dell Inc"}, // only the listed spellings
        {"ASUSTeK COMPUTER INC.", "ASUS"},
        {"Acer", "Acer"},
        {"Microsoft Corporation", "Microsoft"},
        {"TOSHIBA", "Toshiba"},
        {"FUJITSU", "Fujitsu"},
        {"System manufacturer ", "System manufacturer"},
        {"", ""},
        {"HP\xFF", "HP\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manufacturer);
        const std::string_view group = manufacturer_group(c.manufacturer);
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(manufacturer_group(group), group);
    }
}

using Facts = std::array<std::uint32_t, 6>; // manufacturer, model, CPU, modules, disks, user
constexpr Facts pc{1, 2, 3, 4, 5, 6};
constexpr std::int64_t day = 86400;

Facts with(Facts facts, std::size_t fact, std::uint32_t id)
{
    facts[fact] = id;
    return facts;
}

MachineFacts machine(Facts first, Facts last, std::int64_t first_run, std::int64_t last_run)
{
    return {first[0], first[1], first[2], first[3], first[4], first[5],  last[0],
            last[1],  last[2],  last[3],  last[4],  last[5],  first_run, last_run};
}

MachineFacts machine(Facts facts, std::int64_t first_run, std::int64_t last_run)
{
    return machine(facts, facts, first_run, last_run);
}

TEST(FindRenames, MatchesOneNameThatFollowsAnother)
{
    using Found = std::tuple<std::size_t, std::size_t, std::int64_t>;
    const struct {
        std::string_view name;
        std::vector<MachineFacts> machines;
        std::vector<Found> renames;
    } cases[] = {
        {"a rename", {machine(pc, 0, 100 * day), machine(pc, 110 * day, 200 * day)}, {{0, 1, 10}}},
        {"listed in any order",
         {machine(with(pc, 5, 9), 0, day), machine(pc, 110 * day, 200 * day),
          machine(pc, 0, 100 * day)},
         {{2, 1, 10}}},
        {"gap of 30 days",
         {machine(pc, 0, 100 * day), machine(pc, 130 * day, 200 * day)},
         {{0, 1, 30}}},
        {"gap of 30 days and a second",
         {machine(pc, 0, 100 * day), machine(pc, 130 * day + 1, 200 * day)},
         {}},
        {"the same second", {machine(pc, 0, 100 * day), machine(pc, 100 * day, 200 * day)}, {}},
        {"a second later",
         {machine(pc, 0, 100 * day), machine(pc, 100 * day + 1, 200 * day)},
         {{0, 1, 0}}},
        {"overlapping", {machine(pc, 0, 100 * day), machine(pc, 90 * day, 200 * day)}, {}},
        {"the new name first",
         {machine(pc, 110 * day, 200 * day), machine(pc, 0, 100 * day)},
         {{1, 0, 10}}},
        {"another manufacturer",
         {machine(pc, 0, 100 * day), machine(with(pc, 0, 7), 110 * day, 200 * day)},
         {}},
        {"another model",
         {machine(pc, 0, 100 * day), machine(with(pc, 1, 7), 110 * day, 200 * day)},
         {}},
        {"another CPU",
         {machine(pc, 0, 100 * day), machine(with(pc, 2, 7), 110 * day, 200 * day)},
         {}},
        {"other modules",
         {machine(pc, 0, 100 * day), machine(with(pc, 3, 7), 110 * day, 200 * day)},
         {}},
        {"other disks",
         {machine(pc, 0, 100 * day), machine(with(pc, 4, 7), 110 * day, 200 * day)},
         {}},
        {"another user",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 110 * day, 200 * day)},
         {}},
        {"no user",
         {machine(with(pc, 5, k_empty_text), 0, 100 * day),
          machine(with(pc, 5, k_empty_text), 110 * day, 200 * day)},
         {}},
        {"no model",
         {machine(with(pc, 1, k_empty_text), 0, 100 * day),
          machine(with(pc, 1, k_empty_text), 110 * day, 200 * day)},
         {}},
        {"the old name's latest facts",
         {machine(with(pc, 3, 8), pc, 0, 100 * day), machine(pc, 110 * day, 200 * day)},
         {{0, 1, 10}}},
        {"not the old name's first facts",
         {machine(pc, with(pc, 3, 8), 0, 100 * day), machine(pc, 110 * day, 200 * day)},
         {}},
        {"the new name's first facts",
         {machine(pc, 0, 100 * day), machine(pc, with(pc, 3, 8), 110 * day, 200 * day)},
         {{0, 1, 10}}},
        {"not the new name's latest facts",
         {machine(pc, 0, 100 * day), machine(with(pc, 3, 8), pc, 110 * day, 200 * day)},
         {}},
        {"two new names for one old",
         {machine(pc, 0, 100 * day), machine(pc, 105 * day, 200 * day),
          machine(pc, 110 * day, 200 * day)},
         {}},
        {"two old names for one new",
         {machine(pc, 0, 100 * day), machine(pc, 0, 102 * day), machine(pc, 110 * day, 200 * day)},
         {}},
        {"a second candidate too late",
         {machine(pc, 0, 100 * day), machine(pc, 110 * day, 120 * day),
          machine(pc, 300 * day, 400 * day)},
         {{0, 1, 10}}},
        {"a chain",
         {machine(pc, 0, 100 * day), machine(pc, with(pc, 3, 8), 110 * day, 200 * day),
          machine(with(pc, 3, 8), 210 * day, 300 * day)},
         {{0, 1, 10}, {1, 2, 10}}},
        {"two PCs renamed",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 0, 100 * day),
          machine(with(pc, 5, 7), 120 * day, 200 * day), machine(pc, 110 * day, 200 * day)},
         {{0, 3, 10}, {1, 2, 20}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Found> found;
        for (const Rename& r : find_renames(c.machines)) {
            found.emplace_back(r.old_machine, r.new_machine, r.gap_days);
        }
        EXPECT_EQ(found, c.renames);
    }
}

TEST(FindDuplicates, MatchesTwoNamesThatReportTogether)
{
    using Found = std::pair<std::size_t, std::size_t>;
    const struct {
        std::string_view name;
        std::vector<MachineFacts> machines;
        std::vector<Found> duplicates;
    } cases[] = {
        {"overlapping", {machine(pc, 0, 100 * day), machine(pc, 50 * day, 150 * day)}, {{0, 1}}},
        {"listed in any order",
         {machine(pc, 50 * day, 150 * day), machine(with(pc, 0, 9), 0, day),
          machine(pc, 0, 100 * day)},
         {{0, 2}}},
        {"one within the other",
         {machine(pc, 0, 1000 * day), machine(pc, 100 * day, 200 * day)},
         {{0, 1}}},
        {"the same second",
         {machine(pc, 0, 100 * day), machine(pc, 100 * day, 200 * day)},
         {{0, 1}}},
        {"one after the other",
         {machine(pc, 0, 100 * day), machine(pc, 100 * day + 1, 200 * day)},
         {}},
        {"another user",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 50 * day, 150 * day)},
         {}},
        {"other disks",
         {machine(pc, 0, 100 * day), machine(with(pc, 4, 7), 50 * day, 150 * day)},
         {}},
        {"no user",
         {machine(with(pc, 5, k_empty_text), 0, 100 * day),
          machine(with(pc, 5, k_empty_text), 50 * day, 150 * day)},
         {}},
        {"no CPU",
         {machine(with(pc, 2, k_empty_text), 0, 100 * day),
          machine(with(pc, 2, k_empty_text), 50 * day, 150 * day)},
         {}},
        {"the latest facts",
         {machine(with(pc, 3, 8), pc, 0, 100 * day), machine(pc, 50 * day, 150 * day)},
         {{0, 1}}},
        {"not the first facts",
         {machine(pc, with(pc, 3, 8), 0, 100 * day), machine(pc, 50 * day, 150 * day)},
         {}},
        {"three together",
         {machine(pc, 0, 100 * day), machine(pc, 50 * day, 150 * day),
          machine(pc, 60 * day, 70 * day)},
         {}},
        {"a third apart",
         {machine(pc, 300 * day, 400 * day), machine(pc, 0, 100 * day),
          machine(pc, 50 * day, 150 * day)},
         {{1, 2}}},
        {"one overlapping two",
         {machine(pc, 0, 100 * day), machine(pc, 50 * day, 60 * day),
          machine(pc, 90 * day, 200 * day)},
         {}},
        {"a chain",
         {machine(pc, 0, 100 * day), machine(pc, 90 * day, 200 * day),
          machine(pc, 190 * day, 300 * day)},
         {}},
        {"a long one and a later one",
         {machine(pc, 0, 1000 * day), machine(pc, 2000 * day, 2100 * day),
          machine(pc, 500 * day, 600 * day)},
         {{0, 2}}},
        {"two pairs",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 0, 100 * day),
          machine(with(pc, 5, 7), 10 * day, 20 * day), machine(pc, 300 * day, 400 * day),
          machine(pc, 350 * day, 360 * day)},
         {{1, 2}, {3, 4}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Found> found;
        for (const Duplicate& d : find_duplicates(c.machines)) {
            found.emplace_back(d.a, d.b);
        }
        EXPECT_EQ(found, c.duplicates);
    }
}

// A fleet of 300,000 names: pairs that are renames, and a crowd of 100,000 with the same facts
// and overlapping periods, where comparing every two names would be 5e9 comparisons.
TEST(FleetRules, ScaleToALargeFleet)
{
    constexpr std::uint32_t pairs = 100'000;
    std::vector<MachineFacts> machines;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        const Facts own = with(pc, 5, 100 + i);
        machines.push_back(machine(own, 0, 100 * day + i));
        machines.push_back(machine(own, 110 * day + i, 200 * day));
    }
    for (std::uint32_t i = 0; i < pairs; ++i) {
        machines.push_back(machine(pc, i, 100 * day + i));
    }
    const std::vector<Rename> renames = find_renames(machines);
    ASSERT_EQ(renames.size(), pairs);
    EXPECT_EQ(renames.back().old_machine, 2 * pairs - 2);
    EXPECT_EQ(renames.back().new_machine, 2 * pairs - 1);
    EXPECT_TRUE(find_duplicates(machines).empty());
}

} // namespace
} // namespace inventario
