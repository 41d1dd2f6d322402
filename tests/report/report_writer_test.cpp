#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "report/interruption.h"
#include "test_environment.h"

namespace inventario {
namespace {

using testing::names_in;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

BufferedFile buffered(const std::filesystem::path& destination,
                      std::uint64_t max_bytes = k_max_output_bytes)
{
    auto file = ReplacementFile::create(destination, max_bytes);
    EXPECT_TRUE(file.has_value()) << describe(file.error());
    return BufferedFile{std::move(*file)};
}

// A folder with the previous page and CSVs of a run before.
struct PreviousReport {
    TempFolder folder;
    std::filesystem::path page = folder.write("inventario.html", "página anterior");
    std::filesystem::path csv = folder.write("equipos.csv", "equipos anteriores");
    std::filesystem::path changes = folder.write("cambios.csv", "cambios anteriores");

    void expect_untouched() const
    {
        EXPECT_EQ(read_file(page), "página anterior");
        EXPECT_EQ(read_file(csv), "equipos anteriores");
        EXPECT_EQ(read_file(changes), "cambios anteriores");
        EXPECT_EQ(names_in(folder.path()),
                  (std::vector<std::string>{"cambios.csv", "equipos.csv", "inventario.html"}));
    }
};

TEST(ReportWriter, AFileThatFailsInstallsNoneOfTheOthers)
{
    // Each file in turn cannot be written whole (a full disk stands in as a maximum of a few
    // bytes): whichever it is, the others stay unrenamed and the previous ones stay.
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        const PreviousReport previous;
        const auto limit = [failing](int file) {
            return file == failing ? std::uint64_t{10} : k_max_output_bytes;
        };
        const Fleet fleet = FleetPass{}.finish();
        {
            ReportWriter writer{buffered(previous.page, limit(0)), buffered(previous.csv, limit(1)),
                                buffered(previous.changes, limit(2)), 90,
                                ReportMoment{"2026-01-01 00:00:00", 0}};
            auto written = writer.write(fleet);
            if (written) {
                written = writer.finish();
            }
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error().kind, ReportErrorKind::writing);
            EXPECT_NE(written.error().detail.find("limit"), std::string::npos)
                << written.error().detail;
        }
        // The run's end, where the writer goes, leaves only the previous files.
        previous.expect_untouched();
    }
}

TEST(ReportWriter, AnInterruptionBeforeTheRenamesInstallsNothing)
{
    // The time limit passes while the files are written: nothing is renamed.
    const PreviousReport previous;
    auto guard = InterruptionGuard::install(std::chrono::seconds{1});
    ASSERT_TRUE(guard.has_value()) << describe(guard.error());
    const Fleet fleet = FleetPass{}.finish();
    {
        ReportWriter writer{buffered(previous.page), buffered(previous.csv),
                            buffered(previous.changes), 90, ReportMoment{"2026-01-01 00:00:00", 0}};
        ASSERT_TRUE(writer.write(fleet));
        const auto waited_until = std::chrono::steady_clock::now() + std::chrono::seconds{5};
        while (!interruption() && std::chrono::steady_clock::now() < waited_until) {
            std::this_thread::sleep_for(std::chrono::milliseconds{50});
        }
        ASSERT_TRUE(interruption());
        const auto finished = writer.finish();
        ASSERT_FALSE(finished.has_value());
        EXPECT_EQ(finished.error().kind, ReportErrorKind::interrupted);
    }
    previous.expect_untouched();
}

} // namespace
} // namespace inventario
