#include "report/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

TEST(ReportArguments, ReadsTheOptionsInAnyOrderAndForm)
{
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
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto request = parse_report_arguments(c.arguments);
        ASSERT_TRUE(request.has_value()) << request.error();
        EXPECT_EQ(request->stale_days, c.stale_days);
        EXPECT_EQ(request->output.u8string(), std::u8string(c.output.begin(), c.output.end()));
        ASSERT_EQ(request->csv.has_value(), c.csv.has_value());
        if (c.csv) {
            EXPECT_EQ(request->csv->u8string(), std::u8string(c.csv->begin(), c.csv->end()));
        }
        EXPECT_EQ(request->help, c.help);
    }
}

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
        EXPECT_NE(request.error().find(c.names), std::string::npos) << request.error();
        EXPECT_EQ(request.error().find('\n'), std::string::npos);
        EXPECT_TRUE(request.error().ends_with("(inventario-informe --help muestra el uso)"));
    }
}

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

TEST(ReportArguments, RefusesACsvThatIsThePageByAnotherNameOrLink)
{
    const testing::TempFolder folder;
    const std::filesystem::path page = folder.write("mismo.html", "página");
    std::filesystem::create_hard_link(page, folder.path() / "duro.html");
    std::filesystem::create_directory(folder.path() / "sub");
    std::error_code no_symlinks;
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
    EXPECT_TRUE(check_distinct_outputs(without_csv));
}

} // namespace
} // namespace inventario
