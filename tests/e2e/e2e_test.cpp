// The real program as a process: copied with the fake wmic into a folder of its own, with an
// inventario.ini beside it, run with chosen standard input against the test run's MariaDB server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "inventory/capacity.h"
#include "inventory/process.h"
#include "inventory/program_lookup.h"
#include "inventory/value_lines.h"
#include "main/closing_screen.h"
#include "main/console.h"
#include "planted_library.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

namespace fs = std::filesystem;
using testing::TestServer;
using Row = std::vector<std::string>;
using namespace std::string_literals;

// Paths of the built programs; under Wine "/..." is a folder of drive Z:.
fs::path built(const char* path)
{
    return fs::absolute(fs::path(path)).make_preferred();
}

constexpr std::string_view k_prompt = "Por favor, ingresa tu nombre completo:\n";
constexpr std::string_view k_final_prompt = "Presiona cualquier tecla para terminar...\n";
// The contact that the request names when the settings name none.
constexpr std::string_view k_no_contact = "TU EQUIPO DE SOPORTE";

std::string success_output(std::string_view before_prompt = "")
{
    std::string output{before_prompt};
    output += k_prompt;
    for (std::string_view line : k_success_picture) {
        output.append(line).append("\n");
    }
    output += "Gracias! Ya puedes cerrar la ventana\n";
    output += k_final_prompt;
    return output;
}

std::string failure_output(std::string_view contact)
{
    std::string output{k_prompt};
    output.append("## POR FAVOR NOTIFICA ESTE ERROR A ").append(contact).append(" ##\n");
    output += k_final_prompt;
    return output;
}

// What a run is expected to leave: its exit status, its two streams (nullopt: not looked at) and
// the rows of devices; connections, when set, is the count of connection attempts that the server
// sees over the run, the counting query's own included.
struct Outcome {
    int exit_status = 0;
    std::optional<std::string> standard_output;
    std::optional<std::string> standard_error;
    std::vector<Row> rows;
    std::optional<long long> connections = std::nullopt;
};

// The dialogue of a stored row, with these capacity messages before the prompt.
Outcome stored(Row row, std::string_view before_prompt = "")
{
    return {.exit_status = 0,
            .standard_output = success_output(before_prompt),
            .standard_error = "",
            .rows = {std::move(row)}};
}

// The row not sent: the error, and the request to notify the contact.
Outcome not_sent(std::string_view contact, std::string error)
{
    return {.exit_status = 0,
            .standard_output = failure_output(contact),
            .standard_error = std::move(error),
            .rows = {}};
}

// A fatal error: exit status 101 after this much of the dialogue, nothing stored.
Outcome stopped(std::string output, std::string error)
{
    return {.exit_status = 101,
            .standard_output = std::move(output),
            .standard_error = std::move(error),
            .rows = {}};
}

// What a run shows when the server refuses the connection to refused_url().
std::string refused_error()
{
    const int code = testing::connection_refused_code();
    return "Error enviando información: ClientError { Could not connect to address "
           "`127.0.0.1:1': " +
           testing::system_message(code) + " (os error " + std::to_string(code) + ") }\n";
}

// The outcome, with no connection attempt seen by the server but the counting query's own.
Outcome without_contacting_the_server(Outcome outcome)
{
    outcome.connections = 1;
    return outcome;
}

// ASCII text as UTF-16LE after a byte-order mark, as Windows' own tools write it.
std::string utf16le_with_bom(std::string_view ascii)
{
    return std::string(testing::k_utf16le_mark) +
           testing::utf16le(std::u16string(ascii.begin(), ascii.end()));
}

Row expected_row(std::string_view user_name)
{
    return {"Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz",
            "8 GB, 8 GB",
            "16 GB",
            "465 GB, 931 GB",
            "1 TB",
            "Latitude 7490",
            "PC-0042",
            "CORP\\jperez",
            "Dell Inc.",
            "x64-based PC",
            std::string(user_name)};
}

// The row with these columns, named as in k_device_columns, holding other values.
Row with_columns(Row row,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> changes)
{
    for (const auto& [column, value] : changes) {
        const auto at = std::ranges::find(testing::k_device_columns, column);
        if (at == testing::k_device_columns.end()) {
            ADD_FAILURE() << "no column " << column;
            continue;
        }
        row.at(static_cast<std::size_t>(at - testing::k_device_columns.begin())) = value;
    }
    return row;
}

void replace_all(std::string& text, std::string_view what, std::string_view with)
{
    if (what.empty()) {
        return;
    }
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::absolute(fs::path("e2e_work") / info->name()).make_preferred();
        fs::remove_all(work);
        app = work / "app";
        wmi = work / "wmi";
        fs::create_directories(app);
        fs::create_directories(wmi);
        const fs::path program = built(INVENTARIO_EXE);
        fs::copy_file(program, app / program.filename());
        program_path = app / program.filename();
        const fs::path fake_wmic = built(FAKE_WMIC_EXE);
        fs::copy_file(fake_wmic, app / fake_wmic.filename());
        fake_wmic_path = app / fake_wmic.filename();

        testing::set_environment("FAKE_WMIC_DIR", wmi.string());
        testing::set_environment("INVENTARIO_DATABASE_URL", std::nullopt);
        testing::set_environment("INVENTARIO_SUPPORT_CONTACT", std::nullopt);

        // What wmic prints on a PC: padded values, lines ended by CR CR LF, a blank line last.
        write_wmic_output("computersystem.model",
                          "Model          \r\r\nLatitude 7490  \r\r\n\r\r\n");
        write_wmic_output("computersystem.name", "Name     \r\r\nPC-0042  \r\r\n\r\r\n");
        write_wmic_output("computersystem.manufacturer",
                          "Manufacturer  \r\r\nDell Inc.     \r\r\n\r\r\n");
        write_wmic_output("computersystem.systemtype",
                          "SystemType    \r\r\nx64-based PC  \r\r\n\r\r\n");
        testing::write_file(wmi / "computersystem.systemtype.err",
                            "a warning that means nothing\r\n");
        testing::write_file(wmi / "computersystem.systemtype.status", "1");
        write_wmic_output("computersystem.username",
                          "UserName     \r\r\nCORP\\jperez  \r\r\n\r\r\n");
        // Two processors: only the first is stored.
        write_wmic_output("cpu.name", utf16le_with_bom("Name\r\nIntel(R) Core(TM) i7-8650U CPU @ "
                                                       "1.90GHz  \r\nIntel(R) Xeon(R) second\r\n"));
        write_wmic_output("diskdrive.size", "Size           \r\r\n500107862016   \r\r\n"
                                            "1000204886016  \r\r\n\r\r\n");
        write_wmic_output("memorychip.capacity",
                          "Capacity    \r\r\n8589934592  \r\r\n8589934592  \r\r\n\r\r\n");

        write_settings("database_url = " + good_url() +
                       "\nsupport_contact = soporte@example.org\n");
        testing::clear_devices(server);
    }

    void TearDown() override
    {
        testing::set_environment("INVENTARIO_DATABASE_URL", std::nullopt);
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }

    void write_wmic_output(std::string_view stem, std::string_view bytes)
    {
        testing::write_file(wmi / (std::string(stem) + ".out"), bytes);
    }

    void write_settings(std::string_view text)
    {
        testing::write_file(app / "inventario.ini", text);
    }

    std::string good_url() const
    {
        return testing::database_url(server, server.insert_user, server.insert_password,
                                     server.database);
    }

    // Runs the program with these bytes as its standard input (nullopt: without one). The
    // password never appears in what the test shows: the program must not write it anyway.
    CapturedOutput run_program(std::optional<std::string_view> input,
                               std::string_view output_mode = "inherit",
                               const std::vector<std::string>& options = {})
    {
        std::string input_argument = "-";
        if (input) {
            const fs::path input_file = work / "input.txt";
            testing::write_file(input_file, *input);
            input_argument = input_file.string();
        }
        std::vector<std::string> arguments{input_argument, std::string(output_mode),
                                           program_path.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto captured = run_captured(built(WITH_STREAMS_EXE), "with_streams", arguments);
        if (!captured) {
            ADD_FAILURE() << "the program could not be run: " << describe(captured.error());
            return {};
        }
        replace_all(captured->standard_output, server.insert_password, "<password>");
        replace_all(captured->standard_error, server.insert_password, "<password>");
        return *captured;
    }

    // Runs the program as run_program does and expects the outcome; a failure names the line
    // that asked for the run.
    CapturedOutput expect_run(std::optional<std::string_view> input, const Outcome& expected,
                              std::string_view output_mode = "inherit",
                              const std::vector<std::string>& options = {},
                              std::source_location caller = std::source_location::current())
    {
        const ::testing::ScopedTrace trace(caller.file_name(), static_cast<int>(caller.line()),
                                           "the run expected here");
        const long long before = expected.connections ? connections_so_far() : 0;
        const CapturedOutput result = run_program(input, output_mode, options);
        // Before stored_rows, whose query is a connection of its own.
        if (expected.connections) {
            EXPECT_EQ(connections_so_far(), before + *expected.connections);
        }
        EXPECT_EQ(result.exit_status, expected.exit_status);
        if (expected.standard_output) {
            EXPECT_EQ(result.standard_output, *expected.standard_output);
        }
        if (expected.standard_error) {
            EXPECT_EQ(result.standard_error, *expected.standard_error);
        }
        EXPECT_EQ(stored_rows(), expected.rows);
        return result;
    }

    std::vector<Row> stored_rows() { return testing::stored_devices(server); }

    // A URL of the server's accounts at a port where nothing listens.
    std::string refused_url() const
    {
        TestServer nobody = server;
        nobody.port = 1;
        return testing::database_url(nobody, server.insert_user, server.insert_password,
                                     server.database);
    }

    // The server's count of connection attempts so far, this query's own included.
    long long connections_so_far()
    {
        return std::stoll(
            testing::admin_query(server, "SHOW GLOBAL STATUS LIKE 'Connections'").at(0).at(1));
    }

    TestServer server = testing::test_server();
    fs::path work;
    fs::path app;
    fs::path wmi;
    fs::path program_path;
    fs::path fake_wmic_path;
};

// The wmic of the operating system, not the fake one beside the tests, if there is one.
std::optional<fs::path> system_wmic()
{
    const auto folders = program_search_folders();
    if (folders.empty()) {
        return std::nullopt;
    }
    const std::vector<fs::path> system_folders(folders.begin() + 1, folders.end());
    auto found = find_program_in("wmic", system_folders);
    return found ? std::optional<fs::path>(*found) : std::nullopt;
}

TEST_F(EndToEnd, SuccessfulRunWritesTheDialogueAndStoresTheRow)
{
    Outcome expected = stored(expected_row("José Peña"));
    expected.connections = 11; // the pool's ten connections, and the counting query itself
    expect_run("  José Peña  \r\nsegunda línea\n", expected);
    for (const char* stem :
         {"computersystem.model", "computersystem.name", "computersystem.manufacturer",
          "computersystem.systemtype", "computersystem.username", "cpu.name", "diskdrive.size",
          "memorychip.capacity"}) {
        EXPECT_TRUE(fs::exists(wmi / (std::string(stem) + ".cmdline"))) << stem << " not queried";
    }
}

TEST_F(EndToEnd, TheFirstInputLineIsStoredTrimmedAndOtherwiseAsTyped)
{
    struct Case {
        const char* name;
        std::optional<std::string_view> input;
        std::string_view user_name;
    };
    // The reader takes 64 KiB at a time: this line's first letter is cut in two between reads.
    const std::string long_line = std::string(65535, ' ') + "Émilie Peña\nfin\n";
    const Case cases[] = {
        {"two lines: the second ends the final wait", "Ana\nsegunda\n", "Ana"},
        {"a line longer than one read", long_line, "Émilie Peña"},
        {"one line", "Ana Ruiz\n", "Ana Ruiz"},
        {"one line without a line feed", "Ana Ruiz", "Ana Ruiz"},
        {"empty file", "", ""},
        {"Enter at once", "\r\n", ""},
        {"spaces only", "   \t \n", ""},
        {"no standard input", std::nullopt, ""},
        {"surrounding white space, inner spaces kept", " \t José   Peña\u3000 \r\nmás\n",
         "José   Peña"},
        {"apostrophe, quotation marks, backslashes", "D'Artagnan \"el\" C:\\Temp\\ \n",
         "D'Artagnan \"el\" C:\\Temp\\"},
        {"statement text is a value like any other", "x'); DELETE FROM devices; --\n",
         "x'); DELETE FROM devices; --"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        expect_run(c.input, stored(expected_row(c.user_name)));
    }
}

TEST_F(EndToEnd, CapacityMessagesComeBeforeThePromptInLineOrder)
{
    write_wmic_output("diskdrive.size", "Size\r\r\nabc\r\r\n500107862016\r\r\n1 024\r\r\n");
    write_wmic_output("memorychip.capacity", "Capacity\r\r\n12.5\r\r\n8589934592\r\r\n0x10\r\r\n");
    const Row row = with_columns(expected_row("Ana"), {{"memories_sizes", "8 GB"},
                                                       {"total_memory", "8 GB"},
                                                       {"sizes_string", "465 GB"},
                                                       {"total_disk", "465 GB"}});
    expect_run("Ana\n", stored(row, "No se puede convertir abc en un entero.\n"
                                    "No se puede convertir 1 024 en un entero.\n"
                                    "No se puede convertir 12.5 en un entero.\n"
                                    "No se puede convertir 0x10 en un entero.\n"));
}

TEST_F(EndToEnd, AnEmptyValueListStoresEmptyText)
{
    write_wmic_output("cpu.name", "");                      // nothing at all
    write_wmic_output("computersystem.model", "Model\r\n"); // the header alone
    write_wmic_output("memorychip.capacity", "Capacity\r\n");
    expect_run("Ana\n", stored(with_columns(expected_row("Ana"), {{"cpu_name", ""},
                                                                  {"memories_sizes", ""},
                                                                  {"total_memory", "0 B"},
                                                                  {"computersystem_model", ""}})));
}

TEST_F(EndToEnd, InputThatIsNotUtf8StopsAtThePromptWithoutContactingTheDatabase)
{
    expect_run("Pe\xF1"
               "a\nmore\n",
               without_contacting_the_server(stopped(
                   std::string(k_prompt), "Error al leer la entrada del usuario: invalid "
                                          "data: standard input is not well-formed UTF-8\n")));
}

TEST_F(EndToEnd, ARefusedConnectionShowsTheErrorAndTheRequestAndEndsNormally)
{
    write_settings("database_url = " + refused_url() + "\nsupport_contact = soporte@example.org\n");
    expect_run("Ana\n", not_sent("soporte@example.org", refused_error()));
}

TEST_F(EndToEnd, AnUnconfiguredDatabaseUrlIsReportedWithoutContactingAnything)
{
    write_settings("# no database_url here\n");
    expect_run("Ana\n", without_contacting_the_server(not_sent(
                            k_no_contact, "Error enviando información: UrlError { database_url is "
                                          "not configured in inventario.ini or "
                                          "INVENTARIO_DATABASE_URL }\n")));
}

TEST_F(EndToEnd, TheEnvironmentOverridesTheSettingsFile)
{
    write_settings("database_url = mysql://nobody@127.0.0.1:1/none\nsupport_contact = a@b\n");
    testing::set_environment("INVENTARIO_DATABASE_URL", good_url());
    expect_run("Ana\n", stored(expected_row("Ana")));
}

TEST_F(EndToEnd, WithoutWmicTheFirstQueryStopsTheRunBeforeThePrompt)
{
    if (system_wmic()) {
        GTEST_SKIP() << "this system has a wmic of its own";
    }
    fs::remove(fake_wmic_path);
    expect_run("Ana\n",
               stopped("", "Error al obtener el model de computersystem: not found: program not "
                           "found\n"));
}

TEST_F(EndToEnd, TheWmicFoundForTheFirstQueryRunsAllEight)
{
    if (system_wmic()) {
        GTEST_SKIP() << "this system's own wmic is found before any folder on PATH";
    }
    // The fake wmic lies on PATH only; while the first query runs, another program appears as
    // wmic beside the program, the folder that a lookup searches first.
    const fs::path on_path = work / "path";
    fs::create_directories(on_path);
    fs::rename(fake_wmic_path, on_path / fake_wmic_path.filename());
    const std::string separator = fs::path::preferred_separator == '\\' ? ";" : ":";
    const testing::ScopedEnvironment path{
        "PATH", on_path.string() + separator + testing::get_environment("PATH").value_or("")};
    testing::write_file(wmi / "computersystem.model.plant",
                        built(WITH_STREAMS_EXE).string() + "\n" + fake_wmic_path.string());

    expect_run("Ana\n", stored(expected_row("Ana")));
    EXPECT_TRUE(fs::exists(fake_wmic_path)) << "nothing was planted";
    for (const char* stem :
         {"computersystem.model", "computersystem.name", "computersystem.manufacturer",
          "computersystem.systemtype", "computersystem.username", "cpu.name", "diskdrive.size",
          "memorychip.capacity"}) {
        EXPECT_TRUE(fs::exists(wmi / (std::string(stem) + ".cmdline"))) << stem << " not queried";
    }
}

TEST_F(EndToEnd, AClosedStandardOutputPipeStopsTheRunWithAReport)
{
    // The report holds the system's error number: its text is looked at below.
    const CapturedOutput result =
        expect_run("Ana\n",
                   without_contacting_the_server({.exit_status = 101,
                                                  .standard_output = std::nullopt,
                                                  .standard_error = std::nullopt,
                                                  .rows = {}}),
                   "broken");
    const std::string_view report = "Error al escribir en la salida estándar: os error ";
    EXPECT_TRUE(result.standard_error.starts_with(report)) << result.standard_error;
    EXPECT_TRUE(result.standard_error.ends_with("\n"));
    EXPECT_EQ(result.standard_error.find('\n'), result.standard_error.size() - 1);
}

TEST_F(EndToEnd, AMissingStandardOutputDropsItsTextAndTheRunGoesOn)
{
    Outcome expected = stored(expected_row("Ana"));
    expected.standard_output = std::nullopt; // the program has none
    expect_run("Ana\n", expected, "none");
}

TEST_F(EndToEnd, ControlCharactersFromOutsideAreShownReplacedAndStoredUnchanged)
{
    // A server that answers in the real one's place, with a fake thanks line in its refusal.
    write_settings("database_url = mysql://u:secret@127.0.0.1:" +
                   std::to_string(testing::scripted_port("hostile_error")) +
                   "/db\nsupport_contact = soporte@example.org\n");
    expect_run("Ana\n", not_sent("soporte@example.org",
                                 "Error enviando información: ServerError { ERROR 1045 (28000): "
                                 "\uFFFD[2J\uFFFD[HAccess denied\uFFFD\uFFFDGracias! Ya puedes "
                                 "cerrar la ventana\uFFFD\uFFFD31m\uFFFD }\n"));

    // wmic lines: quoted in a capacity message, and stored as they came.
    write_settings("database_url = " + good_url() + "\nsupport_contact = soporte@example.org\n");
    write_wmic_output("computersystem.model", "Model\r\r\nLatitude\x1b[2J\x07 7490\r\r\n");
    write_wmic_output("diskdrive.size", "Size\r\r\n500107862016\r\r\n1\x1b[31m\x7f\xc2\x9b"
                                        "2\r\r\n1000204886016\r\r\n");
    const Row row =
        with_columns(expected_row("Ana"), {{"computersystem_model", "Latitude\x1b[2J\x07 7490"}});
    expect_run("Ana\n",
               stored(row, "No se puede convertir 1\uFFFD[31m\uFFFD\uFFFD2 en un entero.\n"));
}

TEST_F(EndToEnd, ANameLineBeyondTheBoundStopsWithoutContactingTheDatabase)
{
    const std::string bound_report =
        "Error al leer la entrada del usuario: invalid data: a line of "
        "standard input is longer than " +
        std::to_string(k_max_input_line) + " bytes\n";
    struct Case {
        const char* name;
        std::string input;
        bool stored;
    };
    const Case cases[] = {
        {"a line of the bound, line feed included",
         std::string(k_max_input_line - 4, ' ') + "Ana\nfin\n", true},
        {"one byte more", std::string(k_max_input_line - 3, ' ') + "Ana\nfin\n", false},
        {"twice the bound without a line feed", std::string(2 * k_max_input_line, 'a'), false},
    };
    const Outcome beyond_the_bound =
        without_contacting_the_server(stopped(std::string(k_prompt), bound_report));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        expect_run(c.input, c.stored ? stored(expected_row("Ana")) : beyond_the_bound);
    }
}

TEST_F(EndToEnd, TheFinalWaitReadsAnEndlessLineInBoundedMemory)
{
    if (!testing::posix_processes()) {
        GTEST_SKIP() << "needs a memory limit for the program";
    }
    // 512 MiB before the line feed, in a 256 MiB address space: only a reader that drops what it
    // has read gets to the line feed.
    expect_run("Ana\n", stored(expected_row("Ana")), "inherit",
               {"memory-limit=268435456", "then-bytes=536870912"});
}

TEST_F(EndToEnd, AnIgnoredSigchldDoesNotStopTheQueries)
{
    if (!testing::posix_processes()) {
        GTEST_SKIP() << "no signal dispositions on this platform";
    }
    expect_run("Ana\n", stored(expected_row("Ana")), "inherit", {"ignore-sigchld"});
}

TEST_F(EndToEnd, ACrashLeavesNoCoreFile)
{
    if (!testing::posix_processes()) {
        GTEST_SKIP() << "core files are a POSIX matter";
    }
    const fs::path cores = work / "cores";
    fs::create_directories(cores);
    const CapturedOutput result =
        run_program(std::nullopt, "inherit", {"core-dump-in=" + cores.string()});
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    if (result.standard_output.find("control: core dumped\n") == std::string::npos) {
        GTEST_SKIP() << "this system writes no core file here: " << result.standard_output;
    }
    EXPECT_EQ(result.standard_output, "control: core dumped\nprogram: no core\n");
    EXPECT_EQ(stored_rows(), std::vector<Row>{});
}

std::string utf16be_with_bom(std::string_view ascii)
{
    return std::string(testing::k_utf16be_mark) +
           testing::utf16be(std::u16string(ascii.begin(), ascii.end()));
}

TEST_F(EndToEnd, ASettingsFileIsReadInTheFormsNotepadSavesOrNamedWhenItCannotBe)
{
    const std::string settings =
        "database_url = " + good_url() + "\r\nsupport_contact = soporte@example.org\r\n";
    const std::u8string file_name = (app / "inventario.ini").u8string();
    const std::string cannot_read = "Error enviando información: UrlError { cannot read " +
                                    std::string(file_name.begin(), file_name.end()) + ": ";
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: a folder of that name
        std::string error;                // empty: the row is stored
    };
    const Case cases[] = {
        {"UTF-16LE with byte-order mark", utf16le_with_bom(settings), ""},
        {"UTF-16BE with byte-order mark", utf16be_with_bom(settings), ""},
        {"a folder", std::nullopt,
         "os error " + std::to_string(testing::folder_read_error_code()) + ": " +
             testing::system_message(testing::folder_read_error_code())},
        {"NUL bytes", "database_url = x\0y\n"s,
         "invalid data: not a text file: it holds NUL bytes"},
        {"UTF-16LE cut in the middle of a unit", utf16le_with_bom(settings) + "x",
         "invalid data: UTF-16 text with an odd number of bytes"},
        {"larger than 1 MiB", settings + std::string(1024 * 1024, '#'),
         "invalid data: is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        fs::remove_all(app / "inventario.ini");
        if (c.bytes) {
            write_settings(*c.bytes);
        } else {
            fs::create_directory(app / "inventario.ini");
        }
        expect_run("Ana\n", c.error.empty()
                                ? stored(expected_row("Ana"))
                                : not_sent(k_no_contact, cannot_read + c.error + " }\n"));
    }
    // The environment still supplies what an unreadable file cannot.
    testing::set_environment("INVENTARIO_DATABASE_URL", good_url());
    expect_run("Ana\n", stored(expected_row("Ana")));
}

TEST_F(EndToEnd, ASettingsFileIsReadAsWindowsAdministratorsWriteIt)
{
    struct Case {
        const char* name;
        std::string text;
        std::string contact; // empty: the row is stored
    };
    const Case cases[] = {
        {"keys in capitals under a section",
         "[inventario]\r\nDATABASE_URL = " + good_url() + "\r\nSupport_Contact = a@b\r\n", ""},
        {"a double-quoted value", "database_url = \"" + good_url() + "\"\n", ""},
        {"a single-quoted value", "[Inventario]\ndatabase_url='" + good_url() + "'\n", ""},
        {"quoted values, quotes inside kept",
         "[inventario]\nDatabase_Url = \"" + refused_url() +
             "\"\nSUPPORT_CONTACT = 'Informática \"IT\" <soporte@example.org>'\n",
         "Informática \"IT\" <soporte@example.org>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        write_settings(c.text);
        expect_run("Ana\n", c.contact.empty() ? stored(expected_row("Ana"))
                                              : not_sent(c.contact, refused_error()));
    }
}

TEST_F(EndToEnd, AWindows1252FileIsReadInTheAnsiCodePageOrNamedWithItsLine)
{
    const std::optional<unsigned> code_page = testing::ansi_code_page();
    if (code_page && *code_page != 1252 && *code_page != 65001) {
        GTEST_SKIP() << "the ANSI code page is " << *code_page << ", not Windows-1252";
    }
    const bool read_as_ansi = code_page == 1252u;

    // An account whose password has an "ñ", as an administrator on a Spanish-language site sets.
    const std::string user = "inventario_ansi";
    testing::admin_query(server,
                         "CREATE OR REPLACE USER '" + user + "'@'%' IDENTIFIED BY 'Contraseña'");
    testing::admin_query(server,
                         "GRANT INSERT ON " + server.database + ".devices TO '" + user + "'@'%'");
    // The settings as Notepad saves them "ANSI": Windows-1252, no byte-order mark.
    const auto windows_1252 = [](std::string url, std::string contact) {
        std::string text =
            "[inventario]\r\ndatabase_url = " + url + "\r\nsupport_contact = " + contact + "\r\n";
        replace_all(text, "ñ", "\xF1");
        replace_all(text, "á", "\xE1");
        return text;
    };
    const std::string url_with_n = "mysql://" + user + ":Contraseña@" + server.host + ":" +
                                   std::to_string(server.port) + "/" + server.database +
                                   "?pool_min=1";
    write_settings(windows_1252(url_with_n, "Informática <soporte@example.org>"));
    // Without a code page to read it in: the file, the line and what to do, and nothing contacted.
    const std::u8string file_name = (app / "inventario.ini").u8string();
    expect_run("José\n",
               read_as_ansi
                   ? stored(expected_row("José"))
                   : not_sent(k_no_contact, "Error enviando información: UrlError { cannot read " +
                                                std::string(file_name.begin(), file_name.end()) +
                                                ": invalid data: line 2 is not UTF-8: save it as "
                                                "UTF-8 }\n"));

    // The contact, shown after a refused connection.
    if (read_as_ansi) {
        write_settings(windows_1252(refused_url(), "Informática <soporte@example.org>"));
        Outcome shown = not_sent("Informática <soporte@example.org>", refused_error());
        shown.rows = {expected_row("José")}; // the first run's, and no other
        expect_run("José\n", shown);
    }
    testing::admin_query(server, "DROP USER '" + user + "'@'%'");
}

TEST_F(EndToEnd, ANearMissKeyOrAMisnamedFileIsNamedWhenTheUrlIsMissing)
{
    const std::string missing = "Error enviando información: UrlError { database_url is not "
                                "configured in inventario.ini or INVENTARIO_DATABASE_URL";
    struct Case {
        const char* name;
        std::string file_name;
        std::string text;
        std::string hints;
    };
    const Case cases[] = {
        {"near misses of both keys", "inventario.ini",
         "database-url = " + good_url() + "\nsuport_contact = a@b\n",
         " (inventario.ini has `database-url`: did you mean `database_url`?) (inventario.ini has "
         "`suport_contact`: did you mean `support_contact`?)"},
        {"no separator", "inventario.ini", "DatabaseURL = " + good_url() + "\n",
         " (inventario.ini has `DatabaseURL`: did you mean `database_url`?)"},
        {"inventario.ini.txt alone", "inventario.ini.txt", "database_url = " + good_url() + "\n",
         " (the folder of the program holds inventario.ini.txt: rename it to inventario.ini)"},
        {"inventario.txt alone", "inventario.txt", "database_url = " + good_url() + "\n",
         " (the folder of the program holds inventario.txt: rename it to inventario.ini)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(app / "inventario.ini");
        testing::write_file(app / c.file_name, c.text);
        expect_run("Ana\n", without_contacting_the_server(
                                not_sent(k_no_contact, missing + c.hints + " }\n")));
        fs::remove(app / c.file_name);
    }
}

TEST_F(EndToEnd, ASettingsFileThatIsNoRegularFileFailsAtOnce)
{
    const fs::path file = app / "inventario.ini";
    fs::remove(file);
    if (!testing::make_fifo(file)) {
        GTEST_SKIP() << "no FIFOs on this system";
    }
    const std::u8string file_name = file.u8string();
    const std::string failure = "Error enviando información: UrlError { cannot read " +
                                std::string(file_name.begin(), file_name.end()) +
                                ": invalid data: is not a regular file }\n";
    // A FIFO without a writer would block the run; a link to /dev/zero would fill its memory.
    for (const char* form : {"a FIFO", "a link to /dev/zero"}) {
        SCOPED_TRACE(form);
        if (std::string_view(form) != "a FIFO") {
            fs::remove(file);
            fs::create_symlink("/dev/zero", file);
        }
        expect_run("Ana\n", not_sent(k_no_contact, failure));
    }
}

// Collects the capacity messages that the program is expected to write.
class CollectedLines : public LineWriter {
public:
    std::expected<void, Stop> write_line(std::string_view line) override
    {
        text.append(line).append("\n");
        return {};
    }
    std::string text;
};

std::string first_line_of(const ValueLines& lines)
{
    return lines.empty() ? std::string() : std::string(*lines.begin());
}

// The row that a run stores when this wmic answers its queries, asked directly.
Row row_reported_by(const fs::path& wmic, std::string& capacity_messages,
                    std::string_view user_name)
{
    const auto ask = [&](std::string class_name, std::string property) {
        auto captured = run_captured(wmic, "wmic", {class_name, "get", property});
        EXPECT_TRUE(captured.has_value()) << class_name << " " << property;
        return captured ? value_lines(captured->standard_output) : ValueLines{};
    };
    CollectedLines messages;
    const auto disks = summarize_capacities(ask("diskdrive", "size"), messages);
    const auto memories = summarize_capacities(ask("memorychip", "capacity"), messages);
    EXPECT_TRUE(disks && memories);
    capacity_messages = messages.text;
    if (!disks || !memories) {
        return {};
    }
    return {first_line_of(ask("cpu", "name")),
            memories->list_text,
            memories->total_text,
            disks->list_text,
            disks->total_text,
            first_line_of(ask("computersystem", "model")),
            first_line_of(ask("computersystem", "name")),
            first_line_of(ask("computersystem", "username")),
            first_line_of(ask("computersystem", "manufacturer")),
            first_line_of(ask("computersystem", "systemtype")),
            std::string(user_name)};
}

TEST_F(EndToEnd, WithTheSystemsOwnWmicTheRowHoldsWhatItReports)
{
    const auto wmic = system_wmic();
    if (!wmic) {
        GTEST_SKIP() << "this system has no wmic of its own";
    }
    fs::remove(fake_wmic_path);
    std::string messages;
    const Row expected = row_reported_by(*wmic, messages, "José Peña");

    expect_run("José Peña\n", stored(expected, messages));
    EXPECT_NE(expected[6], "") << "wmic named no computer";
}

// Our provider in place of the fake, as dist/ ships them side by side.
class WithOurProvider : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        fs::remove(fake_wmic_path);
        const fs::path provider = built(WMIC_PROVIDER_EXE);
        fs::copy_file(provider, app / provider.filename());
    }
};

TEST_F(WithOurProvider, TheRowEqualsTheOneTheSystemsWmicGives)
{
    const auto wmic = system_wmic();
    if (!wmic) {
        GTEST_SKIP() << "this system has no wmic of its own to compare with";
    }
    std::string messages;
    const Row expected = row_reported_by(*wmic, messages, "José Peña");
    expect_run("José Peña\n", stored(expected, messages));
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A stand-in of each delay-loaded system DLL beside both programs, with Wine told (by the test's
// environment, WINEDLLOVERRIDES=bcrypt,crypt32,secur32=n,b) to take a DLL file that it finds
// before its own, as Windows does for a name that is not a KnownDLL: the program and our wmic
// still work, and no stand-in runs.
TEST_F(WithOurProvider, SystemDllsPlantedBesideTheProgramsDoNotRun)
{
    const auto stand_ins = testing::system_library_stand_ins();
    if (stand_ins.empty()) {
        GTEST_SKIP() << "the loader here never looks in a program's own folder";
    }
    for (const fs::path& stand_in : stand_ins) {
        fs::copy_file(stand_in, app / stand_in.filename());
    }
    const fs::path marker = work / "marker";
    const testing::ScopedEnvironment marked{"INVENTARIO_PLANTED_MARKER", marker.string()};

    // A program in that folder that imports them the ordinary way does load every stand-in.
    const fs::path direct = testing::copy_program("direct_imports", app);
    const auto control = run_captured(direct, "direct_imports", {});
    ASSERT_TRUE(control.has_value());
    EXPECT_EQ(control->exit_status, 0);
    const std::string control_marks = lower_case(testing::read_file(marker));
    for (const fs::path& stand_in : stand_ins) {
        EXPECT_NE(control_marks.find(lower_case((app / stand_in.filename()).string())),
                  std::string::npos)
            << "marks: " << control_marks;
    }
    fs::remove(marker);

    // A run without TLS, and one through Schannel (secur32) with its certificate work (crypt32).
    for (const std::string query : {"", "ssl_mode=required"}) {
        SCOPED_TRACE(query);
        testing::clear_devices(server);
        write_settings("database_url = " +
                       testing::database_url(server, server.insert_user, server.insert_password,
                                             server.database, query) +
                       "\nsupport_contact = soporte@example.org\n");
        const CapturedOutput result = run_program("José Peña\n");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_NE(result.standard_output.find("Gracias! Ya puedes cerrar la ventana\n"),
                  std::string::npos)
            << result.standard_output;
        EXPECT_EQ(result.standard_error, "");
        const auto rows = stored_rows();
        ASSERT_EQ(rows.size(), 1u);
        // Our wmic answered.
        EXPECT_NE(rows[0][6], "") << "computersystem_name";
        EXPECT_NE(rows[0][7], "") << "computersystem_username";
        EXPECT_EQ(rows[0][10], "José Peña");
        EXPECT_EQ(testing::read_file(marker), "") << "a stand-in ran";
    }
}

std::string trimmed_file(const fs::path& file)
{
    return std::string(trim_white_space(testing::read_file(file)));
}

TEST_F(WithOurProvider, TheRowHoldsThisMachinesFacts)
{
    if (system_wmic()) {
        GTEST_SKIP() << "compared with the system's wmic instead";
    }
    // Read here without the provider's code: host name, processor, disks.
    const std::string host = trimmed_file("/proc/sys/kernel/hostname");
    std::string processor;
    {
        std::ifstream cpuinfo("/proc/cpuinfo");
        for (std::string line; std::getline(cpuinfo, line);) {
            if (line.starts_with("model name") && line.find(':') != std::string::npos) {
                processor = trim_white_space(line.substr(line.find(':') + 1));
                break;
            }
        }
    }
    std::vector<std::string> disk_names;
    for (const auto& entry : fs::directory_iterator("/sys/block")) {
        const std::string target = fs::canonical(entry.path()).string();
        if (target.find("/devices/virtual/") == std::string::npos &&
            std::stoll(trimmed_file(entry.path() / "size")) > 0) {
            disk_names.push_back(entry.path().filename().string());
        }
    }
    // Kernel names in their natural order: shorter first (sdz before sdaa), then by letters.
    std::sort(disk_names.begin(), disk_names.end(), [](const auto& a, const auto& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::string> size_lines;
    for (const auto& name : disk_names) {
        size_lines.push_back(
            std::to_string(std::stoll(trimmed_file(fs::path("/sys/block") / name / "size")) * 512));
    }
    CollectedLines ignored;
    const auto disks = summarize_capacities(ValueLines(size_lines), ignored);
    ASSERT_TRUE(disks);

    const CapturedOutput result = run_program("José Peña\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, success_output());
    const auto rows = stored_rows();
    ASSERT_EQ(rows.size(), 1u);
    const Row& row = rows.front();
    EXPECT_EQ(row[6], host) << "computersystem_name";
    if (!processor.empty()) {
        EXPECT_EQ(row[0], processor) << "cpu_name";
    }
    EXPECT_EQ(row[3], disks->list_text) << "sizes_string";
    EXPECT_EQ(row[4], disks->total_text) << "total_disk";
    EXPECT_TRUE(row[7].starts_with(host + "\\")) << "computersystem_username " << row[7];
    EXPECT_EQ(row[10], "José Peña");
}

} // namespace
} // namespace inventario
