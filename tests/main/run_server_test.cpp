#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/closing_screen.h"
#include "main/run.h"
#include "run_test_support.h"
#include "test_server.h"

namespace inventario {
namespace {

using testing::RecordingConsole;
using Events = std::vector<std::string>;

TEST(RunWithServer, AStoredRowEndsWithThePictureAndTheThanks)
{
    const testing::TestServer server = testing::test_server();
    testing::clear_devices(server);
    testing::TempFolder control;
    testing::ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    testing::write_desktop_answers(control);
    const Settings settings{.database_url = testing::database_url(server, server.insert_user,
                                                                  server.insert_password,
                                                                  server.database, "pool_min=1"),
                            .support_contact = "soporte@example.org",
                            .file_failure = std::nullopt};
    RecordingConsole console;
    console.typed_line = std::string(" \tJosé Peña  \r\n");

    const auto outcome = run(console, settings);

    ASSERT_TRUE(outcome.has_value()) << fatal_report(outcome.error());
    Events expected = testing::k_desktop_messages;
    expected.insert(expected.end(), {"out: Por favor, ingresa tu nombre completo:", "read"});
    for (const std::string_view line : k_success_picture) {
        expected.push_back("out: " + std::string(line));
    }
    expected.insert(expected.end(), {"out: Gracias! Ya puedes cerrar la ventana",
                                     "out: Presiona cualquier tecla para terminar...", "skip"});
    EXPECT_EQ(console.events, expected);
    // The messages, the prompt, the picture with the thanks line in one write, the final prompt.
    EXPECT_EQ(console.writes(), testing::k_desktop_messages.size() + 3);

    // The row holds the first value line of each query, the summaries and the trimmed name.
    const auto rows = testing::stored_devices(server);
    const std::vector<std::vector<std::string>> expected_rows{{
        "Intel(R) Core(TM) i7-10700",
        "8 GB, 8 GB",
        "16 GB",
        "476 GB",
        "476 GB",
        "OptiPlex 7090",
        "PC-0042",
        "CORP\\jpena",
        "Dell Inc.",
        "x64-based PC",
        "José Peña",
    }};
    EXPECT_EQ(rows, expected_rows);
}

} // namespace
} // namespace inventario
