#include "report/csv_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hand_fleet.h"
#include "test_environment.h"

namespace inventario {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The lines of a CSV as written, each cut into its fields as written (quotes kept): a ";" inside
// quotes stays in its field. Fails the test if the file lacks its byte-order mark or a line its
// CR LF.
Rows fields_of(std::string_view csv)
{
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
    csv.remove_prefix(std::min<std::size_t>(csv.size(), 3));
    Rows rows;
    while (!csv.empty()) {
        std::vector<std::string> row{std::string{}};
        bool quoted = false;
        std::size_t at = 0;
        for (; at < csv.size(); ++at) {
            const char c = csv[at];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == ';') {
                row.emplace_back();
                continue;
            } else if (!quoted && c == '\r') {
                break;
            }
            row.back() += c;
        }
        EXPECT_EQ(csv.substr(at, 2), "\r\n") << "line " << rows.size();
        rows.push_back(std::move(row));
        csv.remove_prefix(std::min(csv.size(), at + 2));
    }
    return rows;
}

void expect_rows(const Rows& actual, const Rows& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t line = 0; line < expected.size(); ++line) {
        ASSERT_EQ(actual[line].size(), expected[line].size()) << "line " << line;
        for (std::size_t field = 0; field < expected[line].size(); ++field) {
            EXPECT_EQ(actual[line][field], expected[line][field])
                << "line " << line << ", field " << field << " (" << expected[0][field] << ")";
        }
    }
}

TEST(CsvFiles, TheMachinesCsvHasEachMachineByNameFieldByField)
{
    const testing::TempFolder folder;
    const Fleet fleet = testing::hand_fleet();
    const std::string csv = testing::written(folder, "equipos.csv", [&fleet](BufferedFile& file) {
        return write_machines_csv(file, fleet, testing::k_hand_now);
    });
    expect_rows(
        fields_of(csv),
        {
            {"Nombre", "Fabricante", "Modelo", "CPU", "Memoria total", "Memoria total (GB)",
             "Disco total", "Disco total (GB)", "Usuario de Windows", "Nombre de la persona",
             "Última ejecución", "Ejecuciones", "Primera ejecución",
             "Días desde la última ejecución"},
            // By name: "=" sorts before "P". Its name defused and quoted; a quote doubled;
            // a disk that is no figure has no GB.
            {"\"'=PC-A;1\"", "Dell Inc.", "OptiPlex 7090", "Intel(R) Core(TM) i7", "8 GB", "8",
             "desconocido", "", "CONTOSO\\luis", "\"Luis \"\"Lucho\"\"\"", "2026-02-23 11:00:00",
             "2", "2026-02-16 10:15:00", "15"},
            {"PC-RECEPCIÓN", "HP", "EliteDesk 800 G6 </script>", "Intel(R) Core(TM) i5-10500",
             "16 GB", "16", "476 GB", "476", "CONTOSO\\ana", "Ana Núñez", "2026-03-02 09:30:00",
             "3", "2026-01-05 08:00:00", "8"},
            // A zero date as stored; 64.5 days are 64; "1 TB" stands for 1025 GiB.
            {"PC-VIEJO", "HP", "EliteDesk 800 G6 </script>", "Intel(R) Core(TM) i5-10500", "4 GB",
             "4", "1 TB", "1025", "", "", "2026-01-05 00:00:00", "2", "0000-00-00 00:00:00", "64"},
        });
}

TEST(CsvFiles, TheChangesCsvHasEachChangeInTheDataOrderFieldByField)
{
    const testing::TempFolder folder;
    const Fleet fleet = testing::hand_fleet();
    const std::string csv = testing::written(folder, "cambios.csv", [&fleet](BufferedFile& file) {
        return write_changes_csv(file, fleet);
    });
    expect_rows(fields_of(csv),
                {
                    {"Nombre", "Campo", "Tipo", "Antes", "Después", "Ejecución anterior",
                     "Ejecución posterior", "Vigente"},
                    {"PC-RECEPCIÓN", "Memoria", "memoria-alta", "8 GB", "16 GB",
                     "2026-02-02 08:00:00", "2026-03-02 09:30:00", "sí"},
                    // The machine by its latest name; a value that would run as a formula
                    // defused; the CPU is no longer the one the change left.
                    {"\"'=PC-A;1\"", "CPU", "cpu", "Intel(R) Core(TM) i5", "\"'+Intel; i9\"",
                     "2026-02-16 10:15:00", "2026-02-20 09:00:00", "no"},
                });
}

TEST(CsvFiles, AFleetWithoutMachinesIsTheHeadingsAlone)
{
    const testing::TempFolder folder;
    const Fleet fleet;
    const std::string machines = testing::written(folder, "equipos.csv", [&fleet](BufferedFile& f) {
        return write_machines_csv(f, fleet, testing::k_hand_now);
    });
    const std::string changes = testing::written(
        folder, "cambios.csv", [&fleet](BufferedFile& f) { return write_changes_csv(f, fleet); });
    EXPECT_EQ(fields_of(machines).size(), 1u);
    EXPECT_EQ(fields_of(changes).size(), 1u);
}

} // namespace
} // namespace inventario
