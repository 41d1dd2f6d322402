#include "report/report.h"

#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "base/whole_number.h"
#include "main/console.h"
#include "report/progress.h"
#include "report/replacement_file.h"
#include "report/report_settings.h"
#include "report/report_writer.h"
#include "report/snapshot.h"
#include "submission/database_url.h"

namespace inventario {

namespace {

// The moment of the report, the same for every query of the snapshot.
constexpr std::string_view k_set_moment = "SET @inventario_informe_ahora = NOW()";

// People are the distinct names as typed, byte for byte; the digest keeps the server's distinct
// set of short fixed keys in memory rather than of TEXT values on disk.
constexpr std::string_view k_totals_query =
    "SELECT @inventario_informe_ahora, COUNT(*), COUNT(DISTINCT MD5(NULLIF(user_name, ''))), "
    "MIN(created_at), MAX(created_at) FROM devices";

constexpr std::string_view k_machines_query =
    "SELECT computersystem_name, computersystem_manufacturer, computersystem_model, cpu_name, "
    "total_memory, total_disk, computersystem_username, user_name, last_run_at, runs, "
    "first_run_at, TIMESTAMPDIFF(DAY, last_run_at, @inventario_informe_ahora) "
    "FROM devices_latest ORDER BY computersystem_name, id";

constexpr std::string_view k_changes_query =
    "SELECT computersystem_name, field, old_value, new_value, old_created_at, new_created_at "
    "FROM devices_changes ORDER BY new_created_at DESC, id DESC, field";

// Monday of each week with runs.
constexpr std::string_view k_weeks_query =
    "SELECT DATE_FORMAT(DATE(created_at) - INTERVAL WEEKDAY(created_at) DAY, '%Y-%m-%d') AS week, "
    "COUNT(*) FROM devices GROUP BY week ORDER BY week";

std::optional<std::int64_t> number_of(const std::optional<std::string_view>& field)
{
    return field ? parse_whole_number(*field) : std::nullopt;
}

std::optional<std::string> text_of(const std::optional<std::string_view>& field)
{
    return field ? std::optional<std::string>{std::in_place, *field} : std::nullopt;
}

std::expected<BufferedFile, ReportError> create_file(const std::filesystem::path& destination)
{
    auto file = ReplacementFile::create(destination);
    if (!file) {
        const std::u8string path = destination.u8string();
        std::string detail{path.begin(), path.end()};
        detail += ": ";
        detail += describe(file.error());
        return std::unexpected(ReportError{ReportErrorKind::writing, std::move(detail)});
    }
    return BufferedFile{std::move(*file)};
}

std::expected<ConnectionOptions, ReportError> connection_options()
{
    const Settings settings = load_report_settings();
    if (!settings.database_url) {
        if (settings.file_failure) {
            return std::unexpected(ReportError{ReportErrorKind::settings, *settings.file_failure});
        }
        return std::unexpected(
            ReportError{ReportErrorKind::settings,
                        "database_url is not configured in inventario-informe.ini or "
                        "INVENTARIO_INFORME_DATABASE_URL" +
                            settings.file_hints});
    }
    auto options = parse_database_url(*settings.database_url);
    if (!options) {
        return std::unexpected(ReportError{ReportErrorKind::url, options.error()});
    }
    // The report reads whole rows of the views: twelve TEXT values of at most 64 KiB each fit
    // well within this, and a hostile server still cannot make it hold more.
    options->max_allowed_packet = k_report_max_allowed_packet;
    return std::move(*options);
}

} // namespace

std::expected<void, ReportError> write_report(const ReportRequest& request)
{
    const auto options = connection_options();
    if (!options) {
        return std::unexpected(options.error());
    }
    auto snapshot = InventorySnapshot::open(*options, request.time_limit);
    if (!snapshot) {
        return std::unexpected(std::move(snapshot.error()));
    }
    if (auto set = snapshot->execute(k_set_moment); !set) {
        return set;
    }
    InventoryTotals totals;
    auto read = snapshot->stream(k_totals_query, 5, [&totals](ResultRow row) {
        totals = {text_of(row[0]).value_or(std::string{}), number_of(row[1]), number_of(row[2]),
                  text_of(row[3]), text_of(row[4])};
        return std::expected<void, ReportError>{};
    });
    if (!read) {
        return read;
    }

    auto page = create_file(request.output);
    if (!page) {
        return std::unexpected(std::move(page.error()));
    }
    std::optional<BufferedFile> csv;
    if (request.csv) {
        auto created = create_file(*request.csv);
        if (!created) {
            return std::unexpected(std::move(created.error()));
        }
        csv.emplace(std::move(*created));
    }
    ReportWriter writer{std::move(*page), std::move(csv), request.stale_days, std::move(totals)};
    Progress progress;
    const auto each = [&progress, &writer](auto member) {
        return [&progress, &writer, member](ResultRow row) {
            progress.add_row();
            return (writer.*member)(row);
        };
    };
    if (read = snapshot->stream(k_machines_query, ReportWriter::machine_columns,
                                each(&ReportWriter::machine));
        read) {
        read = snapshot->stream(k_changes_query, ReportWriter::change_columns,
                                each(&ReportWriter::change));
    }
    if (read) {
        read =
            snapshot->stream(k_weeks_query, ReportWriter::week_columns, each(&ReportWriter::week));
    }
    progress.finish();
    if (!read) {
        return read;
    }
    if (auto finished = snapshot->finish(); !finished) {
        return finished;
    }
    return writer.finish();
}

int run_report(std::span<const std::string> arguments)
{
    // First: it gives a missing standard stream the null device before any file is opened.
    Console console;
    try {
        const auto request = parse_report_arguments(arguments);
        if (!request) {
            (void)console.write_error_line("inventario-informe: " + request.error());
            return k_bad_arguments_status;
        }
        if (request->help) {
            std::string_view usage = k_report_usage;
            while (!usage.empty()) {
                const std::size_t end = usage.find('\n');
                if (!console.write_line(usage.substr(0, end))) {
                    return k_report_failed_status;
                }
                usage.remove_prefix(end == std::string_view::npos ? usage.size() : end + 1);
            }
            return 0;
        }
        if (auto distinct = check_distinct_outputs(*request); !distinct) {
            (void)console.write_error_line("inventario-informe: " + distinct.error());
            return k_bad_arguments_status;
        }
        if (auto written = write_report(*request); !written) {
            (void)console.write_error_line(written.error().display_text());
            return k_report_failed_status;
        }
        return 0;
    } catch (const std::exception& error) {
        // Memory exhausted, most likely; the files are already gone with their owners.
        (void)console.write_error_line(std::string{"Error inesperado: "} + error.what());
        return k_report_failed_status;
    }
}

} // namespace inventario
