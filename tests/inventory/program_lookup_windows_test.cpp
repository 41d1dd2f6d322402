// Lookup rules of Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "inventory/program_lookup.h"
#include "test_environment.h"

namespace inventario {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using Paths = std::vector<std::filesystem::path>;

TEST(SplitSearchPath, SemicolonSeparatesOutsideQuotes)
{
    struct Case {
        const wchar_t* value;
        Paths expected;
    };
    const Case cases[] = {
        {L"C:\\Windows\\system32;C:\\Windows", {L"C:\\Windows\\system32", L"C:\\Windows"}},
        {L";;C:\\a;;C:\\b;", {L"C:\\a", L"C:\\b"}},
        {L"\"C:\\with;semicolon\";C:\\b", {L"C:\\with;semicolon", L"C:\\b"}},
        {L"C:\\Program\" \"Files\\x", {L"C:\\Program Files\\x"}},
        {L"\"\";\"C:\\q\"", {L"C:\\q"}},
        {L"", {}},
        // Only a drive letter with a slash, or a UNC name, is absolute; the rest would lean on a
        // current directory.
        {L".;C:\\a", {L"C:\\a"}},
        {L"C:foo;\\foo;/foo;foo;..\\x;C:;\"bin\"", {}},
        {L"\\\\server\\share\\bin;//host/share;c:/tools;Z:\\",
         {L"\\\\server\\share\\bin", L"//host/share", L"c:/tools", L"Z:\\"}},
        {L"1:\\x;\\\\?\\C:\\long", {L"\\\\?\\C:\\long"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::filesystem::path(c.value).string());
        EXPECT_EQ(split_search_path(c.value), c.expected);
    }
}

TEST(FindProgram, RelativePathEntriesAreNotSearched)
{
    TempFolder current;
    std::filesystem::create_directory(current.path() / "bin");
    testing::copy_program("wmic", current.path());
    testing::copy_program("wmic", current.path() / "bin");
    const auto old_current = std::filesystem::current_path();
    std::filesystem::current_path(current.path());

    // The system folders are left out here: the system's own wmic lies there.
    const auto found = find_program_in("wmic", split_search_path(L".;bin;.\\bin;C:bin"));

    std::filesystem::current_path(old_current);
    ASSERT_FALSE(found.has_value()) << found->string();
    EXPECT_EQ(found.error().message, "program not found");
}

TEST(FindProgram, AddsExeAndTakesAnyEntryOfThatName)
{
    TempFolder bare, directory;
    bare.write("wmic", "");
    std::filesystem::create_directory(directory.path() / "wmic.exe");
    const Paths folders = {bare.path(), directory.path()};

    // An entry whose attributes can be read counts, as CreateProcessW's own lookup has it.
    const auto found = find_program_in("wmic", folders);
    ASSERT_TRUE(found.has_value()) << describe(found.error());
    EXPECT_EQ(*found, directory.path() / "wmic.exe");

    // A name with a dot is taken as it stands.
    bare.write("tool.com", "");
    directory.write("tool.com.exe", "");
    const auto with_dot = find_program_in("tool.com", folders);
    ASSERT_TRUE(with_dot.has_value()) << describe(with_dot.error());
    EXPECT_EQ(*with_dot, bare.path() / "tool.com");
}

TEST(FindProgram, SystemFoldersComeAfterTheOwnFolder)
{
    wchar_t system[MAX_PATH];
    wchar_t windows[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    ScopedEnvironment path{"PATH", "C:\\first;\"C:\\sec;ond\""};

    const auto folders = program_search_folders();

    const Paths expected = {testing::test_bin_folder(), system, windows, L"C:\\first",
                            L"C:\\sec;ond"};
    EXPECT_EQ(folders, expected);
}

} // namespace
} // namespace inventario
