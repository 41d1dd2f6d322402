#include "inventory/program_lookup.h"

#include <gtest/gtest.h>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::executable_name;
using testing::TempFolder;

TEST(FindProgram, TakesTheFirstFolderThatHoldsTheProgram)
{
    TempFolder empty, first, second;
    for (const auto* folder : {&first, &second}) {
        testing::copy_program("wmic", folder->path());
    }
    const std::filesystem::path folders[] = {empty.path() / "missing", empty.path(), second.path(),
                                             first.path()};

    const auto found = find_program_in("wmic", folders);

    ASSERT_TRUE(found.has_value()) << describe(found.error());
    EXPECT_EQ(*found, second.path() / executable_name("wmic"));
}

TEST(FindProgram, NoFolderHoldingItIsNotFound)
{
    TempFolder empty;
    empty.write("wmic.txt", "");
    const std::filesystem::path folders[] = {empty.path(), empty.path() / "missing"};

    for (const auto& searched : {std::span<const std::filesystem::path>(folders),
                                 std::span<const std::filesystem::path>()}) {
        SCOPED_TRACE(searched.size());
        const auto found = find_program_in("wmic", searched);
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(found.error().kind, FailureKind::not_found);
        EXPECT_EQ(found.error().code, 0);
        EXPECT_EQ(found.error().message, "program not found");
    }
}

TEST(FindProgram, PlacesThatCannotBeDeterminedAreSkipped)
{
    TempFolder own, on_path;
    testing::copy_program("wmic", on_path.path());
    const Failure unknown{FailureKind::os_error, 5, "Access is denied."};
    const auto path_value = on_path.path().native();
    {
        std::expected<std::filesystem::path, Failure> places[] = {
            std::unexpected(unknown), own.path(), std::unexpected(unknown)};
        const auto folders = search_folders(places, path_value);
        EXPECT_EQ(folders, (std::vector<std::filesystem::path>{own.path(), on_path.path()}));
        // The lookup goes on to PATH and finds the program there.
        const auto found = find_program_in("wmic", folders);
        ASSERT_TRUE(found.has_value()) << describe(found.error());
        EXPECT_EQ(*found, on_path.path() / executable_name("wmic"));
    }
    {
        // With no place known and nothing on PATH, the outcome is the usual not-found.
        std::expected<std::filesystem::path, Failure> places[] = {std::unexpected(unknown),
                                                                  std::unexpected(unknown)};
        const auto found = find_program_in("wmic", search_folders(places, {}));
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(describe(found.error()), "not found: program not found");
    }
}

TEST(FindProgram, OwnFolderComesFirst)
{
    const auto folders = program_search_folders();
    ASSERT_FALSE(folders.empty());
    EXPECT_TRUE(std::filesystem::exists(folders.front() / executable_name("program_lookup_test")));

    // The fake wmic is built next to the tests, so it wins over any other.
    const auto found = find_program("wmic");
    ASSERT_TRUE(found.has_value()) << describe(found.error());
    EXPECT_EQ(*found, folders.front() / executable_name("wmic"));
}

} // namespace
} // namespace inventario
