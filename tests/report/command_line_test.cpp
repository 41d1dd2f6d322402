/*
 * Tests the functions that turn the report command's arguments into a ReportRequest and then check
 * the files that request names for writing. parse_report_arguments is driven by tables of argument
 * lists, with defaults, both the "name value" and "name=value" spellings, and one-line errors.
 * check_distinct_outputs and check_output_kinds take a ReportRequest built by hand, so they are
 * tested apart from parsing. The file tests make real files, hard links, symbolic links and a FIFO
 * in a TempFolder, and skip any case the platform cannot set up. Each test runs its table through
 * one loop, and SCOPED_TRACE names the case in any failure.
 */
#include "report/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

// With no arguments the request holds 90 stale days, output "inventario.html", no CSV and no help.
// A lone "--" ends the options, so "--raro.html" becomes the output, and "-" is taken as a plain
// name. "-h" does not stop parsing: "x.html" after it still sets the output.
TEST(ReportArguments, ReadsTheOptionsInAnyOrderAndForm)
{
    // One expected request per argument list; csv is nullopt when no --csv is given.
    const struct {
        std::vector<std::string> arguments;
        std::int64_t stale_days;
        std::string output;
        std::optional<std::string> csv;
        bool help;
    } cases[] = {
        {{}, 90, "inventario.html", std::nullopt, false},
        {{"salida.html"}, 90, "salida.html", std::nullopt, false},
        {{"--stale-days", "30"}, 30, "inventario.html", std::nullopt, false},
        {{"--stale-days=0"}, 0, "inventario.html", std::nullopt, false},
        {{"--stale-days", "36500"}, 36500, "inventario.html", std::nullopt, false},
        {{"--csv", "equipos.csv", "p.html"}, 90, "p.html", "equipos.csv", false},
        {{"p.html", "--csv=e.csv", "--stale-days", "7"}, 7, "p.html", "e.csv", false},
        {{"--", "--raro.html"}, 90, "--raro.html", std::nullopt, false},
        {{"-"}, 90, "-", std::nullopt, false},
        {{"--help"}, 90, "inventario.html", std::nullopt, true},
        {{"-h", "x.html"}, 90, "x.html", std::nullopt, true},
        {{"informe año.html"}, 90, "informe año.html", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // All cases share one loop, so the trace is the only thing that tells which argument list
        // failed.
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto request = parse_report_arguments(c.arguments);
        ASSERT_TRUE(request.has_value()) << request.error();
        EXPECT_EQ(request->stale_days, c.stale_days);
        // Both sides go through UTF-8, so a name such as "informe año.html" is compared by its
        // bytes whatever the platform's native path encoding is.
        EXPECT_EQ(request->output.u8string(), std::u8string(c.output.begin(), c.output.end()));
        // An ASSERT here ends the whole test before an empty optional could be dereferenced below.
        ASSERT_EQ(request->csv.has_value(), c.csv.has_value());
        if (c.csv) {
            EXPECT_EQ(request->csv->u8string(), std::u8string(c.csv->begin(), c.csv->end()));
        }
        EXPECT_EQ(request->help, c.help);
    }
}

// --csv-cambios fills changes_csv on its own and mixes in any order with --csv and the output
// name; --csv alone leaves changes_csv empty.
TEST(ReportArguments, TakesTheCsvOfChangesBesideTheOthers)
{
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> changes_csv;
    } cases[] = {
        {{"--csv", "e.csv"}, std::nullopt},
        {{"--csv-cambios", "cambios.csv"}, "cambios.csv"},
        {{"--csv-cambios=c.csv", "--csv", "e.csv", "p.html"}, "c.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto request = parse_report_arguments(c.arguments);
        ASSERT_TRUE(request.has_value()) << request.error();
        ASSERT_EQ(request->changes_csv.has_value(), c.changes_csv.has_value());
        if (c.changes_csv) {
            EXPECT_EQ(request->changes_csv->u8string(),
                      std::u8string(c.changes_csv->begin(), c.changes_csv->end()));
        }
    }
}

// The table sets the ranges: --stale-days accepts 0 to 36500 and --time-limit 1 to 604800, and
// neither accepts a sign, a fraction or words. An empty value is refused too. The CSV may not be
// the output, even spelled "./inventario.html", and the changes CSV may not be the default output
// or the other CSV.
TEST(ReportArguments, RefusesBadArgumentsWithOneLineThatNamesThem)
{
    const struct {
        std::vector<std::string> arguments;
        std::string_view names;
    } cases[] = {
        {{"--stale-days"}, "falta el valor de --stale-days"},
        {{"--stale-days", "-1"}, "no -1"},
        {{"--stale-days", "36501"}, "no 36501"},
        {{"--stale-days", "+5"}, "no +5"},
        {{"--stale-days", "diez"}, "no diez"},
        {{"--stale-days="}, "--stale-days necesita"},
        {{"--csv"}, "falta el valor de --csv"},
        {{"--csv="}, "--csv"},
        {{"--formato", "x"}, "opción desconocida: --formato"},
        {{"--stale-days-x=3"}, "opción desconocida: --stale-days-x"},
        {{"-x"}, "opción desconocida: -x"},
        {{"a.html", "b.html"}, "sobra el argumento b.html"},
        {{""}, "vacío"},
        {{"--csv", "x.html", "x.html"}, "el mismo archivo"},
        {{"--csv", "./inventario.html"}, "el mismo archivo"},
        {{"--csv-cambios"}, "falta el valor de --csv-cambios"},
        {{"--csv-cambios="}, "--csv-cambios"},
        {{"--csv-cambios", "inventario.html"}, "distinto"},
        {{"--csv", "a.csv", "--csv-cambios", "./a.csv"}, "distinto"},
        {{"--time-limit"}, "falta el valor de --time-limit"},
        {{"--time-limit", "0"},
         "--time-limit necesita un número entero de segundos entre 1 y "
         "604800, no 0"},
        {{"--time-limit", "604801"}, "no 604801"},
        {{"--time-limit", "-3"}, "no -3"},
        {{"--time-limit", "+3"}, "no +3"},
        {{"--time-limit=1.5"}, "no 1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto request = parse_report_arguments(c.arguments);
        ASSERT_FALSE(request.has_value());
        // names is only a piece of the message, so a case checks the part that identifies the bad
        // argument without fixing the full wording.
        EXPECT_NE(request.error().find(c.names), std::string::npos) << request.error();
        // Every refusal must fit on one line and end with the same pointer to --help.
        EXPECT_EQ(request.error().find('\n'), std::string::npos);
        EXPECT_TRUE(request.error().ends_with("(inventario-informe --help muestra el uso)"));
    }
}

// With no option time_limit is 1800, and count() is compared with whole seconds; both ends of the
// accepted range, 1 and 604800, pass unchanged.
TEST(ReportArguments, TheTimeLimitHasADefaultThatTheCommandLineRaises)
{
    const struct {
        std::vector<std::string> arguments;
        std::int64_t seconds;
    } cases[] = {
        {{}, 1800},
        {{"--time-limit", "1"}, 1},
        {{"--time-limit=7200", "p.html"}, 7200},
        {{"--time-limit", "604800"}, 604800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto request = parse_report_arguments(c.arguments);
        ASSERT_TRUE(request.has_value()) << request.error();
        EXPECT_EQ(request->time_limit.count(), c.seconds);
    }
}

// check_distinct_outputs must see one file behind different spellings: the same path, a "sub/.."
// detour, a hard link, and two spellings of a file not yet created. "sub/mismo.html" is a
// different file from the page and is accepted.
TEST(ReportArguments, RefusesACsvThatIsThePageByAnotherNameOrLink)
{
    const testing::TempFolder folder;
    const std::filesystem::path page = folder.write("mismo.html", "página");
    // A hard link is a second name for the page itself, so only a comparison by file identity can
    // catch it.
    std::filesystem::create_hard_link(page, folder.path() / "duro.html");
    std::filesystem::create_directory(folder.path() / "sub");
    std::error_code no_symlinks;
    // The error_code overload keeps a failed symlink creation from throwing; the symlink case
    // below then runs only if the link exists.
    std::filesystem::create_symlink(page, folder.path() / "enlace.html", no_symlinks);
    const struct {
        std::filesystem::path csv;
        std::filesystem::path output;
        bool same;
    } cases[] = {
        {page, page, true},
        {page, folder.path() / "sub" / ".." / "mismo.html", true},
        {folder.path() / "duro.html", page, true},
        {folder.path() / "nuevo.csv", folder.path() / "sub" / ".." / "nuevo.csv", true},
        {folder.path() / "nuevo.csv", page, false},
        {folder.path() / "sub" / "mismo.html", page, false},
        {folder.path() / "nuevo.csv", folder.path() / "nuevo.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv.string() + " / " + c.output.string());
        ReportRequest request;
        request.csv = c.csv;
        request.output = c.output;
        const auto checked = check_distinct_outputs(request);
        // A refusal is an error value, expected exactly for the cases marked same.
        EXPECT_EQ(!checked.has_value(), c.same);
        if (!checked) {
            EXPECT_NE(checked.error().find("el mismo archivo"), std::string::npos);
        }
    }
    if (!no_symlinks) {
        ReportRequest request;
        request.csv = folder.path() / "enlace.html";
        request.output = page;
        EXPECT_FALSE(check_distinct_outputs(request));
    }
    ReportRequest without_csv;
    // A request with no CSV has nothing to collide with the page and passes.
    EXPECT_TRUE(check_distinct_outputs(without_csv));
}

TEST(ReportArguments, NamesNotYetCreatedAreComparedAsTheFileSystemWillResolveThem)
{
    // Neither file exists yet: the folder by its identity, through a link to it, and the last
    // name as the file system compares names (Windows ignores case, Linux does not).
    const testing::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    std::error_code no_symlinks;
    // A directory link, so that a path through "alias" reaches the same folder as one through
    // "sub".
    std::filesystem::create_directory_symlink(folder.path() / "sub", folder.path() / "alias",
                                              no_symlinks);
    // Names are expected to match regardless of case exactly when posix_processes() is false.
    const bool names_ignore_case = !testing::posix_processes();
    const struct {
        std::filesystem::path csv;
        std::filesystem::path output;
        bool same;
    } cases[] = {
        {folder.path() / "o" / "INFORME.HTML", folder.path() / "o" / "informe.html",
         names_ignore_case},
        {folder.path() / "sub" / "INFORME.HTML", folder.path() / "sub" / "informe.html",
         names_ignore_case},
        {folder.path() / "sub" / "Nuevo.csv", folder.path() / "sub" / "." / "nuevo.CSV",
         names_ignore_case},
        {folder.path() / "sub" / "nuevo.csv", folder.path() / "sub" / "nuevo.csv.", false},
        {folder.path() / "sub" / "a.csv", folder.path() / "sub" / "b.csv", false},
        {folder.path() / "sub" / "a.csv", folder.path() / "a.csv", false},
    };
    // A trailing dot still makes a different name, and so does the same name in another folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv.string() + " / " + c.output.string());
        ReportRequest request;
        request.csv = c.csv;
        request.output = c.output;
        // Each pair is checked twice, first as the CSV and then, with the CSV cleared, as the
        // changes CSV, so both roles resolve names in the same way.
        EXPECT_EQ(!check_distinct_outputs(request).has_value(), c.same);
        request.csv.reset();
        request.changes_csv = c.csv;
        EXPECT_EQ(!check_distinct_outputs(request).has_value(), c.same);
    }
    // Neither file exists, yet "alias/nuevo.csv" and "sub/nuevo.csv" reach one folder, so the pair
    // must be refused.
    if (!no_symlinks) {
        SCOPED_TRACE("a link to the folder");
        ReportRequest request;
        request.csv = folder.path() / "alias" / "nuevo.csv";
        request.output = folder.path() / "sub" / "nuevo.csv";
        EXPECT_FALSE(check_distinct_outputs(request));
    }
}

// check_output_kinds accepts a name that does not exist yet and an existing regular file. It
// refuses a directory, the null device, a FIFO, and any symbolic link, even a broken one or one
// that points to the null device.
TEST(ReportArguments, RefusesAnOutputThatIsALinkOrNoRegularFile)
{
    const testing::TempFolder folder;
    const std::filesystem::path page = folder.write("inventario.html", "anterior");
    std::filesystem::create_directory(folder.path() / "carpeta");
    std::error_code no_symlinks;
    std::filesystem::create_symlink(page, folder.path() / "enlace.html", no_symlinks);
    std::filesystem::create_symlink(folder.path() / "falta.html", folder.path() / "roto.html",
                                    no_symlinks);
    // A link whose target is the null device, which is refused as a link before anything is said
    // about its target.
    std::filesystem::create_symlink(testing::null_device(), folder.path() / "nulo", no_symlinks);
    // make_fifo reports whether a FIFO could be made, and that result decides whether the FIFO
    // case runs.
    const bool fifo = testing::make_fifo(folder.path() / "tuberia");
    // /dev/stdout is a link to the descriptor, unless something has replaced it.
    std::error_code no_stdout;
    // /dev/stdout is tested only on POSIX and only while it is still a link.
    const bool stdout_link =
        testing::posix_processes() && std::filesystem::is_symlink("/dev/stdout", no_stdout);
    const struct {
        std::filesystem::path name;
        std::string_view refused; // empty: accepted
        bool applies;
    } cases[] = {
        {folder.path() / "nuevo.html", "", true},
        {page, "", true},
        {folder.path() / "carpeta", "no es un archivo normal", true},
        {testing::null_device(), "no es un archivo normal", true},
        {folder.path() / "tuberia", "no es un archivo normal", fifo},
        {folder.path() / "enlace.html", "es un enlace simbólico", !no_symlinks},
        {folder.path() / "roto.html", "es un enlace simbólico", !no_symlinks},
        {folder.path() / "nulo", "es un enlace simbólico", !no_symlinks},
        {"/dev/stdout", "es un enlace simbólico", stdout_link},
    };
    for (const auto& c : cases) {
        if (!c.applies) {
            continue;
        }
        SCOPED_TRACE(c.name.string());
        // As the page, the CSV and the CSV of changes alike.
        for (int role = 0; role < 3; ++role) {
            SCOPED_TRACE(role);
            ReportRequest request;
            // In the CSV roles the page is a name that does not exist in the folder, so the name
            // under test is the only one that can be refused.
            request.output = role == 0 ? c.name : folder.path() / "otra.html";
            if (role == 1) {
                request.csv = c.name;
            }
            if (role == 2) {
                request.changes_csv = c.name;
            }
            const auto checked = check_output_kinds(request);
            if (c.refused.empty()) {
                EXPECT_TRUE(checked.has_value()) << checked.error();
                continue;
            }
            ASSERT_FALSE(checked.has_value());
            EXPECT_NE(checked.error().find(c.refused), std::string::npos) << checked.error();
            EXPECT_EQ(checked.error().find('\n'), std::string::npos);
        }
    }
    // The checks only inspect names: the page that already existed keeps its content after every
    // case.
    EXPECT_EQ(testing::read_file(page), "anterior");
}

} // namespace
} // namespace inventario
