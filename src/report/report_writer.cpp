#include "report/report_writer.h"

#include <string>
#include <utility>

#include "base/whole_number.h"
#include "inventory/capacity.h"
#include "report/csv.h"
#include "report/report_page.h"
#include "report/script_data.h"

namespace inventario {

const std::string_view k_csv_heading =
    "\xEF\xBB\xBF" // the byte-order mark that makes Excel read UTF-8
    "Nombre;Fabricante;Modelo;CPU;Memoria total;Disco total;Usuario de Windows;"
    "Nombre de la persona;Última ejecución;Ejecuciones;Primera ejecución;"
    "Días desde la última ejecución\r\n";

namespace {

// A page's buffer is written out once it holds this much.
constexpr std::size_t k_flush_size = 256 * 1024;

// Byte counts above 2^53 would lose digits as JavaScript numbers.
constexpr std::int64_t k_max_exact_in_script = std::int64_t{1} << 53;

// The columns of a machine row, as the machines query selects them.
enum MachineColumn : std::size_t {
    k_name,
    k_manufacturer,
    k_model,
    k_cpu,
    k_memory,
    k_disk,
    k_windows_user,
    k_person,
    k_last_run,
    k_runs,
    k_first_run,
    k_days_since_last_run,
};

std::string_view text_of(const std::optional<std::string_view>& field)
{
    return field ? *field : std::string_view{};
}

void append_string(std::string& out, const std::optional<std::string_view>& field)
{
    append_script_data_string(out, text_of(field));
}

// A number that the server sent, written as a JSON number only when it is one: a server's
// bytes never reach the script unescaped.
void append_number(std::string& out, const std::optional<std::string_view>& field)
{
    const std::optional<std::int64_t> number =
        field ? parse_whole_number(*field) : std::optional<std::int64_t>{};
    out += number ? std::to_string(*number) : "null";
}

void append_optional_string(std::string& out, const std::optional<std::string>& text)
{
    if (text) {
        append_script_data_string(out, *text);
    } else {
        out += "null";
    }
}

void append_optional_number(std::string& out, const std::optional<std::int64_t>& number)
{
    out += number ? std::to_string(*number) : "null";
}

// The byte count of a capacity figure, or null for text that is not one.
void append_bytes(std::string& out, const std::optional<std::string_view>& field)
{
    const std::optional<std::int64_t> bytes =
        field ? capacity_bytes(*field) : std::optional<std::int64_t>{};
    if (bytes && *bytes <= k_max_exact_in_script && *bytes >= -k_max_exact_in_script) {
        out += std::to_string(*bytes);
    } else {
        out += "null";
    }
}

bool is_capacity_field(std::string_view field)
{
    return field == "total_memory" || field == "total_disk";
}

void append_csv_number(std::string& out, const std::optional<std::string_view>& field)
{
    const std::optional<std::int64_t> number =
        field ? parse_whole_number(*field) : std::optional<std::int64_t>{};
    if (number) {
        out += std::to_string(*number);
    }
}

} // namespace

std::expected<void, Failure> BufferedFile::flush_if_full()
{
    if (buffer_.size() < k_flush_size) {
        return {};
    }
    auto written = file_.write(buffer_);
    buffer_.clear();
    return written;
}

std::expected<void, Failure> BufferedFile::commit()
{
    if (auto written = file_.write(buffer_); !written) {
        return written;
    }
    buffer_.clear();
    return file_.commit();
}

ReportWriter::ReportWriter(BufferedFile page, std::optional<BufferedFile> csv,
                           std::int64_t stale_days, InventoryTotals totals)
    : page_{std::move(page)}, csv_{std::move(csv)}, totals_{std::move(totals)}
{
    std::string& out = page_.buffer();
    out += report_page::k_before_data;
    out += "{\"version\":1,\"generado\":";
    append_script_data_string(out, totals_.generated);
    out += ",\"diasSinReportar\":";
    out += std::to_string(stale_days);
    out += ",\"equipos\":[";
    if (csv_) {
        csv_->buffer() += k_csv_heading;
    }
}

void ReportWriter::enter(Section section)
{
    if (section_ == section) {
        return;
    }
    // Sections come in order; one without rows is entered from the one before it.
    while (section_ != section) {
        page_.buffer() += section_ == Section::machines ? "],\"cambios\":[" : "],\"semanas\":[";
        section_ = static_cast<Section>(static_cast<int>(section_) + 1);
    }
    first_in_section_ = true;
}

ReportError ReportWriter::write_failure(const BufferedFile& file, const Failure& failure) const
{
    const std::u8string path = file.destination().u8string();
    std::string detail{path.begin(), path.end()};
    detail += ": ";
    detail += describe(failure);
    return ReportError{ReportErrorKind::writing, std::move(detail)};
}

std::expected<void, ReportError> ReportWriter::flush()
{
    if (auto flushed = page_.flush_if_full(); !flushed) {
        return std::unexpected(write_failure(page_, flushed.error()));
    }
    if (csv_) {
        if (auto flushed = csv_->flush_if_full(); !flushed) {
            return std::unexpected(write_failure(*csv_, flushed.error()));
        }
    }
    return {};
}

std::expected<void, ReportError> ReportWriter::machine(ResultRow row)
{
    enter(Section::machines);
    std::string& out = page_.buffer();
    out += first_in_section_ ? "[" : ",[";
    first_in_section_ = false;
    append_string(out, row[k_name]);
    out += ',';
    append_string(out, row[k_manufacturer]);
    out += ',';
    append_string(out, row[k_model]);
    out += ',';
    append_string(out, row[k_cpu]);
    out += ',';
    append_string(out, row[k_memory]);
    out += ',';
    append_bytes(out, row[k_memory]);
    out += ',';
    append_string(out, row[k_disk]);
    out += ',';
    append_bytes(out, row[k_disk]);
    out += ',';
    append_string(out, row[k_windows_user]);
    out += ',';
    append_string(out, row[k_person]);
    out += ',';
    append_string(out, row[k_last_run]);
    out += ',';
    append_number(out, row[k_runs]);
    out += ',';
    append_string(out, row[k_first_run]);
    out += ',';
    append_number(out, row[k_days_since_last_run]);
    out += ']';
    ++machines_;

    if (csv_) {
        std::string& line = csv_->buffer();
        for (const std::size_t column : {k_name, k_manufacturer, k_model, k_cpu, k_memory, k_disk,
                                         k_windows_user, k_person, k_last_run}) {
            append_csv_field(line, text_of(row[column]));
            line += k_csv_separator;
        }
        append_csv_number(line, row[k_runs]);
        line += k_csv_separator;
        append_csv_field(line, text_of(row[k_first_run]));
        line += k_csv_separator;
        append_csv_number(line, row[k_days_since_last_run]);
        line += "\r\n";
    }
    return flush();
}

std::expected<void, ReportError> ReportWriter::change(ResultRow row)
{
    // machine, field, old value, new value, old date, new date
    enter(Section::changes);
    std::string& out = page_.buffer();
    out += first_in_section_ ? "[" : ",[";
    first_in_section_ = false;
    const bool capacity = is_capacity_field(text_of(row[1]));
    for (const std::size_t column : {0, 1, 2, 3}) {
        append_string(out, row[column]);
        out += ',';
    }
    if (capacity) {
        append_bytes(out, row[2]);
        out += ',';
        append_bytes(out, row[3]);
    } else {
        out += "null,null";
    }
    out += ',';
    append_string(out, row[4]);
    out += ',';
    append_string(out, row[5]);
    out += ']';
    return flush();
}

std::expected<void, ReportError> ReportWriter::week(ResultRow row)
{
    enter(Section::weeks);
    std::string& out = page_.buffer();
    out += first_in_section_ ? "[" : ",[";
    first_in_section_ = false;
    append_string(out, row[0]);
    out += ',';
    append_number(out, row[1]);
    out += ']';
    return flush();
}

std::expected<void, ReportError> ReportWriter::finish()
{
    enter(Section::weeks);
    std::string& out = page_.buffer();
    out += "],\"resumen\":{\"equipos\":";
    out += std::to_string(machines_);
    out += ",\"ejecuciones\":";
    append_optional_number(out, totals_.runs);
    out += ",\"personas\":";
    append_optional_number(out, totals_.people);
    out += ",\"primera\":";
    append_optional_string(out, totals_.first_run);
    out += ",\"ultima\":";
    append_optional_string(out, totals_.last_run);
    out += "}}";
    out += report_page::k_after_data;
    // The CSV first: a page in place with its CSV missing would look complete.
    if (csv_) {
        if (auto committed = csv_->commit(); !committed) {
            return std::unexpected(write_failure(*csv_, committed.error()));
        }
    }
    if (auto committed = page_.commit(); !committed) {
        return std::unexpected(write_failure(page_, committed.error()));
    }
    return {};
}

} // namespace inventario
