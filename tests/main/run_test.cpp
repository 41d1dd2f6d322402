#include "main/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/closing_screen.h"
#include "run_test_support.h"

namespace inventario {
namespace {

using testing::RecordingConsole;
using testing::ScopedEnvironment;
using testing::TempFolder;
using Events = std::vector<std::string>;

TEST(AssembleDeviceRecord, TakesTheFirstValueLineOfEachQueryAndTheSummaries)
{
    struct Case {
        const char* name;
        GatheredInventory inventory;
        const char* user_name;
        DeviceRecord expected;
    };
    const Case cases[] = {
        {"lines after the first are left out",
         {
             .computersystem_model = {"Latitude 7490", "ignored"},
             .computersystem_name = {"PC-0042"},
             .computersystem_manufacturer = {"Dell Inc."},
             .computersystem_systemtype = {"x64-based PC"},
             // A blank first line is stored as blank, not replaced by the next one.
             .computersystem_username = {"", "CORP\\second"},
             .cpu_name = {"Intel(R) Core(TM) i7-8650U", "Intel(R) Xeon(R) second socket"},
             .disks = {"465 GB, 931 GB", "1 TB"},
             .memories = {"8 GB, 8 GB", "16 GB"},
         },
         "José Peña",
         {
             .cpu_name = "Intel(R) Core(TM) i7-8650U",
             .memories_sizes = "8 GB, 8 GB",
             .total_memory = "16 GB",
             .sizes_string = "465 GB, 931 GB",
             .total_disk = "1 TB",
             .computersystem_model = "Latitude 7490",
             .computersystem_name = "PC-0042",
             .computersystem_username = "",
             .computersystem_manufacturer = "Dell Inc.",
             .computersystem_systemtype = "x64-based PC",
             .user_name = "José Peña",
         }},
        {"a query with no value line gives empty text",
         {
             .computersystem_model = {},
             .computersystem_name = {"PC-0042"},
             .computersystem_manufacturer = {},
             .computersystem_systemtype = {},
             .computersystem_username = {},
             .cpu_name = {},
             .disks = {"", "0 B"},
             .memories = {"", "0 B"},
         },
         "",
         {
             .cpu_name = "",
             .memories_sizes = "",
             .total_memory = "0 B",
             .sizes_string = "",
             .total_disk = "0 B",
             .computersystem_model = "",
             .computersystem_name = "PC-0042",
             .computersystem_username = "",
             .computersystem_manufacturer = "",
             .computersystem_systemtype = "",
             .user_name = "",
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceRecord record = assemble_device_record(c.inventory, c.user_name);
        EXPECT_EQ(record.cpu_name, c.expected.cpu_name);
        EXPECT_EQ(record.memories_sizes, c.expected.memories_sizes);
        EXPECT_EQ(record.total_memory, c.expected.total_memory);
        EXPECT_EQ(record.sizes_string, c.expected.sizes_string);
        EXPECT_EQ(record.total_disk, c.expected.total_disk);
        EXPECT_EQ(record.computersystem_model, c.expected.computersystem_model);
        EXPECT_EQ(record.computersystem_name, c.expected.computersystem_name);
        EXPECT_EQ(record.computersystem_username, c.expected.computersystem_username);
        EXPECT_EQ(record.computersystem_manufacturer, c.expected.computersystem_manufacturer);
        EXPECT_EQ(record.computersystem_systemtype, c.expected.computersystem_systemtype);
        EXPECT_EQ(record.user_name, c.expected.user_name);
    }
}

// Runs against the fake wmic beside the test executable, answering from a temp folder. None of
// these settings lets the run reach a server, so every run ends on the failure screen.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override { testing::write_desktop_answers(control); }

    TempFolder control;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    Settings no_url{.database_url = std::nullopt,
                    .support_contact = "soporte@example.org",
                    .file_failure = std::nullopt};
};

// The whole screen of a run with no_url, every call in order.
Events failed_run_events()
{
    Events events = testing::k_desktop_messages;
    events.insert(events.end(),
                  {
                      "out: Por favor, ingresa tu nombre completo:",
                      "read",
                      "err: Error enviando información: UrlError { database_url is not configured "
                      "in inventario.ini or INVENTARIO_DATABASE_URL }",
                      "out: ## POR FAVOR NOTIFICA ESTE ERROR A soporte@example.org ##",
                      "out: Presiona cualquier tecla para terminar...",
                      "skip",
                  });
    return events;
}

TEST_F(RunTest, AFailedSubmissionShowsItsErrorAndTheReportRequest)
{
    struct Case {
        const char* name;
        Settings settings;
        const char* error_line;
        const char* request_line;
    };
    const Case cases[] = {
        {"no URL", no_url,
         "err: Error enviando información: UrlError { database_url is not configured in "
         "inventario.ini or INVENTARIO_DATABASE_URL }",
         "out: ## POR FAVOR NOTIFICA ESTE ERROR A soporte@example.org ##"},
        // An unreadable settings file is why the URL is missing: its failure is the reason shown.
        {"unreadable settings file",
         {.database_url = std::nullopt,
          .support_contact = std::nullopt,
          .file_failure = "cannot read inventario.ini: os error 21: Is a directory"},
         "err: Error enviando información: UrlError { cannot read inventario.ini: os error 21: Is "
         "a directory }",
         "out: ## POR FAVOR NOTIFICA ESTE ERROR A TU EQUIPO DE SOPORTE ##"},
        {"URL refused before any connection",
         {.database_url = "http://db.example/inventario",
          .support_contact = "soporte@example.org",
          .file_failure = std::nullopt},
         "err: Error enviando información: UrlError { URL scheme `http' is not supported }",
         "out: ## POR FAVOR NOTIFICA ESTE ERROR A soporte@example.org ##"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingConsole console;

        const auto outcome = run(console, c.settings);

        ASSERT_TRUE(outcome.has_value()) << fatal_report(outcome.error());
        Events expected = testing::k_desktop_messages;
        expected.insert(expected.end(),
                        {"out: Por favor, ingresa tu nombre completo:", "read", c.error_line,
                         c.request_line, "out: Presiona cualquier tecla para terminar...", "skip"});
        EXPECT_EQ(console.events, expected);
    }
}

TEST_F(RunTest, AFailedWriteStopsTheRunAtOnce)
{
    const Events whole = failed_run_events();
    std::size_t writes = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] != "read" && whole[i] != "skip") {
            SCOPED_TRACE(whole[i]);
            RecordingConsole console;
            console.fail_at_write = writes++;

            const auto outcome = run(console, no_url);

            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(fatal_report(outcome.error()),
                      fatal_report(RecordingConsole::write_failure()));
            // Everything before the failed write happened, nothing after it.
            EXPECT_EQ(console.events, Events(whole.begin(), whole.begin() + i));
        }
    }
    EXPECT_EQ(writes, 6u);
}

TEST_F(RunTest, AFailedNameReadStopsBeforeTheSubmission)
{
    RecordingConsole console;
    console.typed_line = std::unexpected(Failure{
        FailureKind::invalid_data, 0, "a line of standard input is longer than 1048576 bytes"});

    const auto outcome = run(console, no_url);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(fatal_report(outcome.error()),
              "Error al leer la entrada del usuario: invalid data: a line of standard input is "
              "longer than 1048576 bytes");
    const Events whole = failed_run_events();
    const auto read = std::ranges::find(whole, "read");
    EXPECT_EQ(console.events, Events(whole.begin(), read + 1));
}

TEST_F(RunTest, AFailedFinalWaitStillEndsTheRun)
{
    RecordingConsole console;
    console.skipped = std::unexpected(Failure{FailureKind::os_error, 6, "The handle is invalid"});

    const auto outcome = run(console, no_url);

    ASSERT_TRUE(outcome.has_value()) << fatal_report(outcome.error());
    EXPECT_EQ(console.events, failed_run_events());
}

TEST_F(RunTest, EveryWmicRunsWithoutTheSettingsVariables)
{
    ScopedEnvironment url{"INVENTARIO_DATABASE_URL", "mysql://inventario:s3cret@db.example/inv"};
    ScopedEnvironment contact{"INVENTARIO_SUPPORT_CONTACT", "soporte@example.org"};
    RecordingConsole console;

    const auto outcome = run(console, no_url);

    ASSERT_TRUE(outcome.has_value()) << fatal_report(outcome.error());
    for (const char* query :
         {"computersystem.model", "computersystem.name", "computersystem.manufacturer",
          "computersystem.systemtype", "computersystem.username", "cpu.name", "diskdrive.size",
          "memorychip.capacity"}) {
        SCOPED_TRACE(query);
        const std::string environment = "\n" + control.read(std::string(query) + ".env");
        EXPECT_NE(environment.find("\nFAKE_WMIC_DIR="), std::string::npos) << environment;
        EXPECT_EQ(environment.find("\nINVENTARIO_DATABASE_URL="), std::string::npos);
        EXPECT_EQ(environment.find("\nINVENTARIO_SUPPORT_CONTACT="), std::string::npos);
    }
}

TEST_F(RunTest, AWmicThatCannotAnswerStopsBeforeAnyOutput)
{
    // The fourth query writes past the bound of what a query may write.
    control.write("computersystem.systemtype.out", "SystemType\n");
    control.write("computersystem.systemtype.repeat", std::string(1024 * 1024, '\n'));
    control.write("computersystem.systemtype.times", "17");
    RecordingConsole console;

    const auto outcome = run(console, no_url);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(fatal_report(outcome.error()),
              "Error al obtener el systemtype de computersystem: invalid data: output larger than "
              "16777216 bytes");
    EXPECT_TRUE(console.events.empty());
    // The queries after the failed one never ran.
    EXPECT_TRUE(control.read("cpu.name.cmdline").empty());
}

} // namespace
} // namespace inventario
