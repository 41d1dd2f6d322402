#include "base/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

class ReadWholeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("inventario-files-test-") + test->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(ReadWholeFile, GivesEveryByteAcrossReads)
{
    // Longer than one read, with NUL, CR LF and bytes that are not UTF-8, none of which may be
    // translated or cut.
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        bytes.push_back(static_cast<char>(i * 7));
    }
    bytes += "\r\n\x1a tail";
    const auto read = read_whole_file(write("data.bin", bytes));
    ASSERT_TRUE(read.has_value()) << describe(read.error());
    EXPECT_EQ(*read, bytes);

    const auto empty = read_whole_file(write("empty", ""));
    ASSERT_TRUE(empty.has_value()) << describe(empty.error());
    EXPECT_EQ(*empty, "");
}

TEST_F(ReadWholeFile, TellsAMissingFileFromOtherFailures)
{
    for (const std::filesystem::path& missing :
         {folder_ / "absent.ini", folder_ / "no-such-folder" / "absent.ini"}) {
        SCOPED_TRACE(missing.string());
        const auto read = read_whole_file(missing);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, FailureKind::os_error);
        EXPECT_TRUE(is_missing_file(read.error())) << describe(read.error());
    }
    // A folder exists but cannot be read as a file: a failure, and not a missing file.
    const auto folder = read_whole_file(folder_);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, FailureKind::os_error);
    EXPECT_FALSE(is_missing_file(folder.error())) << describe(folder.error());
    EXPECT_FALSE(is_missing_file(Failure{FailureKind::not_found, 0, "program not found"}));
}

TEST_F(ReadWholeFile, AReadOfARegularFileStopsAtItsBoundAndAtWhatIsNoFile)
{
    const std::string too_large = "is larger than 10 bytes";
    const auto exact = read_regular_file(write("ten", "0123456789"), 10);
    ASSERT_TRUE(exact.has_value()) << describe(exact.error());
    EXPECT_EQ(*exact, "0123456789");
    const auto empty = read_regular_file(write("empty", ""), 10);
    ASSERT_TRUE(empty.has_value()) << describe(empty.error());
    EXPECT_EQ(*empty, "");

    struct Case {
        const char* name;
        std::filesystem::path path;
        std::string message;
    };
    std::vector<Case> cases{
        {"one byte more than the bound", write("eleven", "0123456789A"), too_large},
        {"the null device", testing::null_device(), "is not a regular file"},
    };
    // A FIFO without a writer would block an ordinary open; a link to /dev/zero never ends.
    if (testing::make_fifo(folder_ / "fifo")) {
        cases.push_back({"a FIFO", folder_ / "fifo", "is not a regular file"});
        std::filesystem::create_symlink("/dev/zero", folder_ / "zero");
        cases.push_back({"a link to /dev/zero", folder_ / "zero", "is not a regular file"});
        // A regular file that states no size but holds more than the bound: the reads find it.
        cases.push_back({"a /proc file", "/proc/self/status", too_large});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_regular_file(c.path, 10);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, FailureKind::invalid_data);
        EXPECT_EQ(read.error().message, c.message);
    }
    // A folder and an absent file keep the failures that read_whole_file gives them.
    const auto folder = read_regular_file(folder_, 10);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, FailureKind::os_error);
    EXPECT_EQ(folder.error().code, testing::folder_read_error_code());
    const auto missing = read_regular_file(folder_ / "absent", 10);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(is_missing_file(missing.error())) << describe(missing.error());
}

TEST(OwnExecutableFolder, HoldsThisTest)
{
    const auto folder = own_executable_folder();
    ASSERT_TRUE(folder.has_value()) << describe(folder.error());
    EXPECT_TRUE(folder->is_absolute());
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        const std::string name = entry.path().filename().string();
        found = found || name == "files_test" || name == "files_test.exe";
    }
    EXPECT_TRUE(found) << folder->string();
}

} // namespace
} // namespace inventario
