/*
 * Checks the fleet report's rules with table-driven cases: how a field change is named, how person
 * names and manufacturer spellings are folded, which names under one login stand for one person,
 * and which machine names are renames or duplicates of one PC. Each row runs under a SCOPED_TRACE
 * so a failure names its row. The rename and duplicate tables build MachineFacts from pc with
 * helpers that swap one fact id, with periods in seconds written as multiples of day.
 */
#include "report/fleet_rules.h"

#include "report/calendar.h"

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

// Memory rows compare parsed byte counts, with spaces trimmed: "512 MB" to "2 GB" is a rise. Text
// that is no figure, "16 gb" or "" included, counts below every figure. Any change that is not a
// fall, equal counts such as "0 KB" to "0 B" included, is a rise. Disk rows compare trimmed comma
// items: only removals, only additions, or anything else, equal lists included. Field names match
// exactly, so "TOTAL_MEMORY" gets no kind.
TEST(ClassifyChange, NamesWhatHappened)
{
    const struct {
        std::string_view field, old_value, new_value, old_list, new_list;
        // The expected change_kind_key text, or nullopt where classify_change must return no kind
        // for the field.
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
        // Both values and both lists go into the trace, since many rows share a field and differ
        // only there.
        SCOPED_TRACE(std::string(c.field) + ": " + std::string(c.old_value) + " -> " +
                     std::string(c.new_value) + " [" + std::string(c.old_list) + "] -> [" +
                     std::string(c.new_list) + "]");
        const std::optional<ChangeKind> kind =
            classify_change(c.field, c.old_value, c.new_value, c.old_list, c.new_list);
        // ASSERT leaves the test when presence differs, so *c.key below is never read from an
        // empty optional.
        ASSERT_EQ(kind.has_value(), c.key.has_value());
        if (kind) {
            // Kinds are checked through change_kind_key, so each row also pins the key text its
            // kind maps to.
            EXPECT_EQ(change_kind_key(*kind), *c.key);
        }
    }
}

// Latin letters are lowercased and stripped of accents, whether precomposed or written apart, and
// letters such as ß, Æ or Þ become two plain letters. Runs of spaces, tabs, line ends, no-break
// and ideographic spaces become one space, with none left at the ends. Other scripts, signs,
// apostrophes and hyphens pass unchanged. Each byte that does not form valid UTF-8 becomes one
// fixed three-byte sequence, including a lone lead byte at the end.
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

// Encodes a code point as UTF-8: one byte below 0x80, otherwise a lead byte and a continuation
// byte, which covers every code point the letter test passes, all below 0x180. Example: 0xC9 gives
// 0xC3 then 0x89.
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
    // Walks 0xC0 to 0x17F, the letters of Latin-1 and all of Latin Extended-A.
    for (char32_t c = 0xC0; c < 0x180; ++c) {
        if (c == 0xD7 || c == 0xF7) {
            continue; // multiplication and division signs
        }
        SCOPED_TRACE(utf8(c));
        const std::string folded = fold_person_name(utf8(c));
        ASSERT_FALSE(folded.empty());
        for (const char letter : folded) {
            // Only a to z and the apostrophe may remain; any accent, space or multi-byte letter
            // fails.
            EXPECT_TRUE((letter >= 'a' && letter <= 'z') || letter == '\'') << folded;
        }
        // small starts as c, so small letters and letters without a pair under these rules are
        // compared with nothing.
        char32_t small = c;
        if (c < 0xDF) {
            // Latin-1 capitals sit 0x20 below their small letters: 0xC9 pairs with 0xE9.
            small = c + 0x20;
        } else if ((c >= 0x100 && c < 0x138) || (c >= 0x14A && c < 0x178)) {
            // In these runs each capital is even and its small letter follows: 0x100 pairs with
            // 0x101, while 0x101 maps to itself.
            small = c | 1;
        } else if ((c >= 0x139 && c < 0x149) || (c >= 0x179 && c < 0x17F)) {
            // In these runs each capital is odd: 0x139 plus one with the low bit cleared gives
            // 0x13A, and 0x13A stays 0x13A.
            small = (c + 1) & ~char32_t{1};
        }
        // Equal for small letters and for unpaired ones such as 0xDF or 0x138, which leaves
        // nothing to compare.
        if (small != c) {
            EXPECT_EQ(folded, fold_person_name(utf8(small))) << "small letter " << utf8(small);
        }
    }
}

// Matching ignores case and surrounding whitespace and maps only the listed spellings to a group.
// Any other text, bytes that are not UTF-8 included, comes back trimmed but otherwise as written,
// so a spelling that lacks a final period stays its own group.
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
        // A group name maps to itself, so a result can be grouped again without landing in another
        // group.
        EXPECT_EQ(manufacturer_group(group), group);
    }
}

// Under one login, a name joins a longer name that starts with its whole words, and it follows the
// chain to the longest ("maria" to "maria jose" to "maria jose ruiz"). Each name maps to that
// longest name's index, and repeats map to the first occurrence. A name that begins names on
// separate chains ("ana belen", "ana maria") stays itself. Letter prefixes such as "anabel" do not
// count, other logins never join, and an empty name stays apart.
TEST(SamePeople, JoinsANameToTheLongerOneItBeginsUnderItsLogin)
{
    struct Name {
        std::uint32_t login;
        std::string_view folded;
        std::size_t person; // the index of the name that stands for it
    };
    const struct {
        std::string_view name;
        std::vector<Name> names;
    } cases[] = {
        {"without the second surname",
         {{1, "maria jose ruiz", 1}, {1, "maria jose ruiz morales", 1}}},
        {"listed the other way round",
         {{1, "maria jose ruiz morales", 0}, {1, "maria jose ruiz", 0}}},
        {"through a middle one",
         {{1, "maria", 2}, {1, "maria jose", 2}, {1, "maria jose ruiz", 2}}},
        {"another login", {{1, "maria jose ruiz", 0}, {2, "maria jose ruiz morales", 1}}},
        {"the first words only, not letters",
         {{1, "ana", 0}, {1, "anabel", 1}, {1, "jose mar", 2}, {1, "jose maria", 3}}},
        {"the last words are not the first",
         {{1, "ruiz morales", 0}, {1, "maria jose ruiz morales", 1}}},
        {"a name that begins two stays apart",
         {{1, "ana", 0}, {1, "ana belen", 1}, {1, "ana maria", 2}}},
        {"two that lead to one",
         {{1, "ana", 2}, {1, "ana belen", 2}, {1, "ana belen gil", 2}, {1, "luis", 3}}},
        {"the same name twice", {{1, "luis gil", 0}, {1, "luis", 0}, {1, "luis gil", 0}}},
        {"a name beginning one under its login, two under all",
         {{1, "ana", 1},
          {1, "ana belen", 1},
          {2, "ana", 2},
          {2, "ana maria", 3},
          {2, "ana luz", 4}}},
        {"no name", {{1, "", 0}, {1, "ana", 1}}},
        // A control character sorts between a name and its longer ones: it stays apart.
        {"a character below a space", {{1, "ana", 0}, {1, "ana\x01x", 1}, {1, "ana belen", 2}}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both vectors are filled in one pass, so expected[i] is the person for names[i].
        std::vector<TypedName> names;
        std::vector<std::size_t> expected;
        for (const Name& n : c.names) {
            names.push_back({n.login, n.folded});
            expected.push_back(n.person);
        }
        EXPECT_EQ(same_people(names), expected);
    }
}

using Facts = IdentityFacts;
// Six distinct ids, one per fact; the rename and duplicate tables derive every machine from this
// value.
constexpr Facts pc{1, 2, 3, 4, 5, 6};
// Run times are in seconds, so "day + 1" is one second past a day boundary.
constexpr std::int64_t day = k_seconds_per_day;

// The facts with one of them (0 manufacturer, 1 model, 2 CPU, 3 modules, 4 disks, 5 user) set.
Facts with(Facts facts, std::size_t fact, std::uint32_t id)
{
    // The pointers reach into the local copy, so the caller's value stays untouched; fact must be
    // below 6. Example: with(pc, 5, 7) is pc with windows_user set to 7.
    std::uint32_t* const fields[] = {&facts.manufacturer, &facts.model, &facts.cpu,
                                     &facts.modules,      &facts.disks, &facts.windows_user};
    *fields[fact] = id;
    return facts;
}

MachineFacts machine(Facts first, Facts last, std::int64_t first_run, std::int64_t last_run)
{
    // Builds a MachineFacts from the facts at the first and at the latest run, then those two run
    // times, in that order.
    return {first, last, first_run, last_run};
}

MachineFacts machine(Facts facts, std::int64_t first_run, std::int64_t last_run)
{
    return machine(facts, facts, first_run, last_run);
}

// An old name's latest facts pair with a new name's first facts when manufacturer, model, CPU,
// modules and disks match and none is k_empty_text. The new name must start strictly after the old
// one ends, at most 30 days later. Gap days round down. A changed user, or one that appears where
// there was none, makes an other-user rename. Two names with no user never pair. Each side needs a
// single candidate, and a same-user candidate beats an other-user one.
TEST(FindRenames, MatchesOneNameThatFollowsAnother)
{
    using Found = std::tuple<std::size_t, std::size_t, std::int64_t, bool>; // bool: other user
    constexpr bool same = false;
    constexpr bool other = true;
    const struct {
        std::string_view name;
        std::vector<MachineFacts> machines;
        // Expected renames as (old index, new index, gap days, other user), in the order
        // find_renames returns them.
        std::vector<Found> renames;
    } cases[] = {
        {"a rename",
         {machine(pc, 0, 100 * day), machine(pc, 110 * day, 200 * day)},
         {{0, 1, 10, same}}},
        {"listed in any order",
         {machine(with(pc, 5, 9), 0, day), machine(pc, 110 * day, 200 * day),
          machine(pc, 0, 100 * day)},
         {{2, 1, 10, same}}},
        {"gap of 30 days",
         {machine(pc, 0, 100 * day), machine(pc, 130 * day, 200 * day)},
         {{0, 1, 30, same}}},
        {"gap of 30 days and a second",
         {machine(pc, 0, 100 * day), machine(pc, 130 * day + 1, 200 * day)},
         {}},
        {"the same second", {machine(pc, 0, 100 * day), machine(pc, 100 * day, 200 * day)}, {}},
        {"a second later",
         {machine(pc, 0, 100 * day), machine(pc, 100 * day + 1, 200 * day)},
         {{0, 1, 0, same}}},
        {"overlapping", {machine(pc, 0, 100 * day), machine(pc, 90 * day, 200 * day)}, {}},
        {"the new name first",
         {machine(pc, 110 * day, 200 * day), machine(pc, 0, 100 * day)},
         {{1, 0, 10, same}}},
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
         {{0, 1, 10, other}}},
        {"another user, 31 days",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 131 * day, 200 * day)},
         {}},
        {"another user and other disks",
         {machine(pc, 0, 100 * day), machine(with(with(pc, 5, 7), 4, 8), 110 * day, 200 * day)},
         {}},
        {"another user, no model",
         {machine(with(pc, 1, k_empty_text), 0, 100 * day),
          machine(with(with(pc, 1, k_empty_text), 5, 7), 110 * day, 200 * day)},
         {}},
        {"no user before, one after",
         {machine(with(pc, 5, k_empty_text), 0, 100 * day), machine(pc, 110 * day, 200 * day)},
         {{0, 1, 10, other}}},
        {"another user, the old name's latest user",
         {machine(pc, with(pc, 5, 7), 0, 100 * day), machine(with(pc, 5, 8), 110 * day, 200 * day)},
         {{0, 1, 10, other}}},
        {"another user, two new names",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 105 * day, 200 * day),
          machine(with(pc, 5, 8), 110 * day, 200 * day)},
         {}},
        {"another user, two old names",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 8), 0, 102 * day),
          machine(with(pc, 5, 7), 110 * day, 200 * day)},
         {}},
        // The same user's candidate is matched first; the other user's is not a second one for it.
        {"a same-user and an other-user candidate",
         {machine(pc, 0, 100 * day), machine(pc, 105 * day, 200 * day),
          machine(with(pc, 5, 7), 110 * day, 200 * day)},
         {{0, 1, 5, same}}},
        {"one of each kind",
         {machine(pc, 0, 100 * day), machine(pc, 110 * day, 200 * day),
          machine(with(pc, 2, 9), 0, 100 * day),
          machine(with(with(pc, 2, 9), 5, 7), 120 * day, 200 * day)},
         {{0, 1, 10, same}, {2, 3, 20, other}}},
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
         {{0, 1, 10, same}}},
        {"not the old name's first facts",
         {machine(pc, with(pc, 3, 8), 0, 100 * day), machine(pc, 110 * day, 200 * day)},
         {}},
        {"the new name's first facts",
         {machine(pc, 0, 100 * day), machine(pc, with(pc, 3, 8), 110 * day, 200 * day)},
         {{0, 1, 10, same}}},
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
         {{0, 1, 10, same}}},
        {"a chain",
         {machine(pc, 0, 100 * day), machine(pc, with(pc, 3, 8), 110 * day, 200 * day),
          machine(with(pc, 3, 8), 210 * day, 300 * day)},
         {{0, 1, 10, same}, {1, 2, 10, same}}},
        {"two PCs renamed",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 0, 100 * day),
          machine(with(pc, 5, 7), 120 * day, 200 * day), machine(pc, 110 * day, 200 * day)},
         {{0, 3, 10, same}, {1, 2, 20, same}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Found> found;
        for (const Rename& r : find_renames(c.machines)) {
            // Each Rename becomes a tuple, so a whole row, order included, compares in one
            // EXPECT_EQ.
            found.emplace_back(r.old_machine, r.new_machine, r.gap_days,
                               r.kind == RenameKind::other_user);
        }
        EXPECT_EQ(found, c.renames);
    }
}

// Names group when all their latest facts, user included, are present and equal and their periods
// overlap, with a shared second counting. Groups follow chains of overlap, so a name joins through
// any one member, and each group lists its indices in ascending order.
TEST(FindDuplicates, GroupsNamesThatReportTogether)
{
    using Found = std::vector<std::size_t>;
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
         {{0, 1, 2}}},
        {"a third apart",
         {machine(pc, 300 * day, 400 * day), machine(pc, 0, 100 * day),
          machine(pc, 50 * day, 150 * day)},
         {{1, 2}}},
        {"one overlapping two",
         {machine(pc, 0, 100 * day), machine(pc, 50 * day, 60 * day),
          machine(pc, 90 * day, 200 * day)},
         {{0, 1, 2}}},
        {"a chain",
         {machine(pc, 190 * day, 300 * day), machine(pc, 0, 100 * day),
          machine(pc, 90 * day, 200 * day)},
         {{0, 1, 2}}},
        {"a chain and one after it",
         {machine(pc, 0, 100 * day), machine(pc, 90 * day, 200 * day),
          machine(pc, 200 * day + 1, 300 * day), machine(pc, 250 * day, 260 * day)},
         {{0, 1}, {2, 3}}},
        // The third overlaps the first only, not the second: one group through the first.
        {"a long one holds the group",
         {machine(pc, 0, 1000 * day), machine(pc, 10 * day, 20 * day),
          machine(pc, 500 * day, 600 * day)},
         {{0, 1, 2}}},
        {"a room of five and a pair of another user",
         {machine(pc, 0, 100 * day), machine(with(pc, 5, 7), 0, 100 * day),
          machine(pc, 5 * day, 90 * day), machine(pc, 1 * day, 99 * day),
          machine(with(pc, 5, 7), 50 * day, 60 * day), machine(pc, 2 * day, 80 * day),
          machine(pc, 3 * day, 70 * day)},
         {{0, 2, 3, 5, 6}, {1, 4}}},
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
        for (const DuplicateGroup& g : find_duplicates(c.machines)) {
            found.push_back(g.machines);
        }
        EXPECT_EQ(found, c.duplicates);
    }
}

// A fleet of 300,000 names: pairs that are renames, and a crowd of 100,000 with the same facts
// and overlapping periods, where comparing every two names would be 5e9 comparisons; every name
// has the same hardware, so the rule with another user finds none but compares them all.
TEST(FleetRules, ScaleToALargeFleet)
{
    // 100,000 old and new pairs, each with its own user, then a crowd of 100,000 that shares pc's
    // facts.
    constexpr std::uint32_t pairs = 100'000;
    std::vector<MachineFacts> machines;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        // User ids from 100 upward differ from each other and from every id in pc.
        const Facts own = with(pc, 5, 100 + i);
        machines.push_back(machine(own, 0, 100 * day + i));
        // Old name i sits at index 2i and new name i at 2i+1; each gap is exactly 10 days: for i =
        // 5, 110 days + 5 minus 100 days + 5.
        machines.push_back(machine(own, 110 * day + i, 200 * day));
    }
    for (std::uint32_t i = 0; i < pairs; ++i) {
        // Crowd name i runs from i seconds to 100 days + i; the latest start, 99,999 seconds,
        // comes before the earliest end, so every two overlap.
        machines.push_back(machine(pc, i, 100 * day + i));
    }
    const std::vector<Rename> renames = find_renames(machines);
    // One rename per pair; the crowd, whose periods all overlap, adds none.
    ASSERT_EQ(renames.size(), pairs);
    // The last pair, i = 99,999, holds indices 199,998 and 199,999.
    EXPECT_EQ(renames.back().old_machine, 2 * pairs - 2);
    EXPECT_EQ(renames.back().new_machine, 2 * pairs - 1);
    // The crowd is one group; each rename's two names never report together.
    const std::vector<DuplicateGroup> groups = find_duplicates(machines);
    // Pair users differ from each other and from the crowd, and a pair's two names are 10 days
    // apart, so only the crowd forms a group.
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].machines.size(), pairs);
    // The crowd begins at index 200,000, after all pair names.
    EXPECT_EQ(groups[0].machines.front(), 2 * pairs);
}

} // namespace
} // namespace inventario
