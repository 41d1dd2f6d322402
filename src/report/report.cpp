#include "report/report.h"

#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "app/console.h"
#include "base/whole_number.h"
#include "connector/database_url.h"
#include "report/fleet_pass.h"
#include "report/interruption.h"
#include "report/progress.h"
#include "report/replacement_file.h"
#include "report/report_settings.h"
#include "report/report_writer.h"
#include "report/snapshot.h"

namespace inventario {

namespace {

// The moment of the report, as text and as a date.
constexpr std::string_view k_moment_query = "SELECT NOW()";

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
        return std::unexpected(ReportError{ReportErrorKind::settings,
                                           missing_database_url_text(k_report_settings, settings)});
    }
    auto options = parse_database_url(*settings.database_url);
    if (!options) {
        return std::unexpected(ReportError{ReportErrorKind::url, options.error()});
    }
    // The report reads whole rows of devices: eleven TEXT values of at most 64 KiB each and the
    // name's collation weight fit well within this, and a hostile server cannot make it hold more.
    options->max_allowed_packet = k_report_max_allowed_packet;
    return std::move(*options);
}

// An interruption seen, as the report words it, or nothing.
std::expected<void, ReportError> stop_if_interrupted(const ReportRequest& request)
{
    if (const auto interrupted = interruption()) {
        return std::unexpected(interruption_error(*interrupted, request.time_limit));
    }
    return {};
}

// The writer's failure as the report words it: an interruption in the run's words.
ReportError writer_failure(const ReportRequest& request, ReportError error)
{
    if (const auto interrupted = interruption();
        interrupted && error.kind == ReportErrorKind::interrupted) {
        return interruption_error(*interrupted, request.time_limit);
    }
    return error;
}

// The server's NOW(): the moment of the snapshot, which the page and the CSVs count from.
std::expected<ReportMoment, ReportError> read_moment(InventorySnapshot& snapshot)
{
    ReportMoment moment;
    bool moment_read = false;
    auto read = snapshot.stream(k_moment_query, 1, [&moment, &moment_read](ResultRow row) {
        const std::optional<DateKey> now = row[0] ? parse_date(*row[0]) : std::nullopt;
        if (!now) {
            return std::expected<void, ReportError>{std::unexpected(
                ReportError{ReportErrorKind::reading, "the server sent no readable NOW()"})};
        }
        moment = {std::string{*row[0]}, *now};
        moment_read = true;
        return std::expected<void, ReportError>{};
    });
    if (read && !moment_read) {
        read = std::unexpected(
            ReportError{ReportErrorKind::reading, "the server sent no readable NOW()"});
    }
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return moment;
}

// The one pass over devices, the late machines read again, the snapshot ended and the rules
// applied; an interruption between the steps ends it.
std::expected<Fleet, ReportError> read_fleet(InventorySnapshot& snapshot,
                                             const ReportRequest& request)
{
    FleetPass pass;
    auto read = snapshot.stream(FleetPass::space_weight_query(), 1, [&pass](ResultRow row) {
        pass.set_space_weight(row[0].value_or(std::string_view{}));
        return std::expected<void, ReportError>{};
    });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    Progress progress;
    read =
        snapshot.stream(FleetPass::query(), FleetPass::columns, [&progress, &pass](ResultRow row) {
            progress.add_row();
            return pass.add(row);
        });
    // Machines with a run dated before one read earlier: their runs again, in date order.
    if (const std::optional<std::string> again = read ? pass.again_query() : std::nullopt) {
        read = snapshot.stream(*again, FleetPass::columns,
                               [&pass](ResultRow row) { return pass.add_again(row); });
    }
    progress.finish();
    if (read) {
        read = snapshot.finish();
    }
    if (read) {
        read = stop_if_interrupted(request);
    }
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    Fleet fleet = pass.finish();
    if (auto going_on = stop_if_interrupted(request); !going_on) {
        return std::unexpected(std::move(going_on.error()));
    }
    return fleet;
}

// The writer over a new temporary file for the page and each CSV asked for.
std::expected<ReportWriter, ReportError> open_writer(const ReportRequest& request,
                                                     ReportMoment moment)
{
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
    std::optional<BufferedFile> changes_csv;
    if (request.changes_csv) {
        auto created = create_file(*request.changes_csv);
        if (!created) {
            return std::unexpected(std::move(created.error()));
        }
        changes_csv.emplace(std::move(*created));
    }
    return ReportWriter{std::move(*page), std::move(csv), std::move(changes_csv),
                        request.stale_days, std::move(moment)};
}

} // namespace

std::expected<void, ReportError> write_report(const ReportRequest& request)
{
    const auto options = connection_options();
    if (!options) {
        return std::unexpected(options.error());
    }
    // From the login to the last rename: the read, the rules, the writing and the renames.
    const auto guard = InterruptionGuard::install(request.time_limit);
    if (!guard) {
        return std::unexpected(ReportError{ReportErrorKind::reading, describe(guard.error())});
    }
    auto snapshot = InventorySnapshot::open(*options, request.time_limit, *guard);
    if (!snapshot) {
        return std::unexpected(std::move(snapshot.error()));
    }
    auto moment = read_moment(*snapshot);
    if (!moment) {
        return std::unexpected(std::move(moment.error()));
    }
    const auto fleet = read_fleet(*snapshot, request);
    if (!fleet) {
        return std::unexpected(fleet.error());
    }
    auto writer = open_writer(request, std::move(*moment));
    if (!writer) {
        return std::unexpected(std::move(writer.error()));
    }
    if (auto written = writer->write(*fleet); !written) {
        return std::unexpected(writer_failure(request, std::move(written.error())));
    }
    if (auto finished = writer->finish(); !finished) {
        return std::unexpected(writer_failure(request, std::move(finished.error())));
    }
    return {};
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
        // Before anything is contacted.
        if (auto kinds = check_output_kinds(*request); !kinds) {
            (void)console.write_error_line("inventario-informe: " + kinds.error());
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
