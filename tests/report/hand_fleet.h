#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "report/buffered_file.h"
#include "report/fleet_pass.h"
#include "test_environment.h"

namespace inventario::testing {

// The moment of the hand-made fleet's report: 2026-03-10 12:00:00, a Tuesday.
inline constexpr DateKey k_hand_now = 20260310120000;

// Three machines as a pass leaves them, made by hand so that a writer's test needs no server.
// In the order of the data (their first runs' ids): PC-RECEPCIÓN, "=PC-A;1" (which sorts first
// by name, and whose texts a CSV must quote and defuse) and PC-VIEJO (a zero date for its first
// run); two changes, newest first, of which the second no longer holds; one rename with another
// Windows user, one group of identical PCs, two weeks.
inline Fleet hand_fleet()
{
    Fleet fleet;
    const auto text = [&fleet](std::string_view t) { return fleet.texts.intern(t); };
    EXPECT_EQ(text(""), 0u);
    const auto machine = [&](std::string_view key, std::array<std::string_view, k_run_texts> texts,
                             DateKey first, DateKey last, std::uint32_t runs) {
        Machine m;
        for (std::size_t i = 0; i < k_run_texts; ++i) {
            m.latest[i] = text(texts[i]);
        }
        m.brand = text(texts[1]);
        m.first_run = first;
        m.last_run = last;
        m.runs = runs;
        fleet.keys.intern(key);
        fleet.machines.push_back(m);
    };
    machine("pc-recepcion",
            {"PC-RECEPCIÓN", "HP", "EliteDesk 800 G6 </script>", "Intel(R) Core(TM) i5-10500",
             "16 GB", "8 GB, 8 GB", "476 GB", "476 GB", "CONTOSO\\ana", "Ana Núñez"},
            20260105080000, 20260302093000, 3);
    machine("=pc-a;1",
            {"=PC-A;1", "Dell Inc.", "OptiPlex 7090", "Intel(R) Core(TM) i7", "8 GB", "8 GB",
             "desconocido", "", "CONTOSO\\luis", "Luis \"Lucho\""},
            20260216101500, 20260223110000, 2);
    machine("pc-viejo",
            {"PC-VIEJO", "HP", "EliteDesk 800 G6 </script>", "Intel(R) Core(TM) i5-10500", "4 GB",
             "4 GB", "1 TB", "1 TB", "", ""},
            0, 20260105000000, 2);
    fleet.space_weight = " ";
    // The two people are numbered 1 and 2; a use without a name is 0.
    fleet.uses = {
        {0, text("CONTOSO\\ana"), text("Ana Núñez"), 3, k_no_index, 20260105080000, 20260302093000,
         1},
        {1, text("CONTOSO\\luis"), text("Luis \"Lucho\""), 2, k_no_index, 20260216101500,
         20260223110000, 2},
        {2, 0, 0, 2, k_no_index, 0, 20260105000000, 0},
    };
    fleet.changes = {
        {0, 0, ChangeKind::memory_up, text("8 GB"), text("16 GB"), text("8 GB"), text("8 GB, 8 GB"),
         20260202080000, 20260302093000},
        {1, 2, ChangeKind::cpu, text("Intel(R) Core(TM) i5"), text("+Intel; i9"), 0, 0,
         20260216101500, 20260220090000},
    };
    fleet.weeks = {{1767571200, 3}, {1771200000, 4}};
    fleet.renames = {{2, 0, 0, RenameKind::other_user}};
    fleet.duplicates = {{{0, 1, 2}}};
    fleet.runs = 7;
    fleet.people = 2;
    fleet.first_run = 0;
    fleet.last_run = 20260302093000;
    return fleet;
}

// Writes a file through the call, installs it in the folder and gives back its bytes.
template <typename Write>
std::string written(const TempFolder& folder, std::string_view name, Write write)
{
    auto file = ReplacementFile::create(folder.path() / name);
    EXPECT_TRUE(file.has_value());
    if (!file) {
        return {};
    }
    BufferedFile buffered{std::move(*file)};
    const auto result = write(buffered);
    EXPECT_TRUE(result.has_value());
    EXPECT_TRUE(buffered.prepare().has_value());
    EXPECT_TRUE(buffered.replacement().install().has_value());
    return read_file(folder.path() / name);
}

} // namespace inventario::testing
