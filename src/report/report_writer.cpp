#include "report/report_writer.h"

#include <string>
#include <utility>

#include "base/whole_number.h"
#include "inventory/capacity.h"
#include "report/csv.h"
#include "report/fleet_rules.h"
#include "report/report_page.h"
#include "report/script_data.h"

namespace inventario {

// The byte-order mark that makes Excel read UTF-8.
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

const std::string_view k_changes_csv_heading =
    "\xEF\xBB\xBF"
    "Nombre;Campo;Tipo;Antes;Después;Ejecución anterior;Ejecución posterior;Vigente\r\n";

namespace {

// A page's buffer is written out once it holds this much.
constexpr std::size_t k_flush_size = 256 * 1024;

// Byte counts above 2^53 would lose digits as JavaScript numbers.
constexpr std::int64_t k_max_exact_in_script = std::int64_t{1} << 53;

constexpr std::int64_t k_gigabyte = std::int64_t{1} << 30;

std::size_t at(RunText text)
{
    return static_cast<std::size_t>(text);
}

// The byte count of a capacity figure, or null for text that is not one.
void append_bytes(std::string& out, std::string_view text)
{
    const std::optional<std::int64_t> bytes = capacity_bytes(text);
    if (bytes && *bytes <= k_max_exact_in_script && *bytes >= -k_max_exact_in_script) {
        out += std::to_string(*bytes);
    } else {
        out += "null";
    }
}

// A capacity figure in whole GB, rounded half up; nothing for text that is not a figure.
void append_gigabytes(std::string& out, std::string_view text)
{
    const std::optional<std::int64_t> bytes = capacity_bytes(text);
    if (!bytes) {
        return;
    }
    const std::int64_t half = k_gigabyte / 2;
    out +=
        std::to_string(*bytes >= 0 ? *bytes / k_gigabyte + (*bytes % k_gigabyte >= half)
                                   : -(-(*bytes / k_gigabyte) + (-(*bytes % k_gigabyte) >= half)));
}

// TIMESTAMPDIFF(DAY, last, now): whole days, towards zero.
std::int64_t days_between(DateKey last, DateKey now)
{
    return (seconds_of(now) - seconds_of(last)) / 86400;
}

// "name":[a,b,...] of one column of a table; each cell from the call.
template <typename Cell>
std::expected<void, Failure> append_column(BufferedFile& file, std::string_view name,
                                           std::size_t rows, Cell cell)
{
    std::string& out = file.buffer();
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            out += ',';
        }
        cell(out, i);
        if (out.size() >= k_flush_size) {
            if (auto flushed = file.flush_if_full(); !flushed) {
                return flushed;
            }
        }
    }
    out += ']';
    return {};
}

void append_number(std::string& out, std::int64_t number)
{
    out += std::to_string(number);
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
                           std::optional<BufferedFile> changes_csv, std::int64_t stale_days,
                           ReportMoment moment)
    : page_{std::move(page)}, csv_{std::move(csv)}, changes_csv_{std::move(changes_csv)},
      stale_days_{stale_days}, moment_{std::move(moment)}
{
}

std::string machines_csv_heading()
{
    std::string heading{k_byte_order_mark};
    bool first = true;
    for (const MachineColumn& column : k_machine_columns) {
        if (column.csv_heading.empty()) {
            continue;
        }
        if (!first) {
            heading += k_csv_separator;
        }
        first = false;
        heading += column.csv_heading;
    }
    heading += "\r\n";
    return heading;
}

ReportError ReportWriter::write_failure(const BufferedFile& file, const Failure& failure) const
{
    const std::u8string path = file.destination().u8string();
    std::string detail{path.begin(), path.end()};
    detail += ": ";
    detail += describe(failure);
    return ReportError{ReportErrorKind::writing, std::move(detail)};
}

std::expected<void, ReportError> ReportWriter::write(const Fleet& fleet)
{
    if (auto written = write_data(fleet); !written) {
        return std::unexpected(write_failure(page_, written.error()));
    }
    if (csv_) {
        if (auto written = write_machines_csv(fleet); !written) {
            return std::unexpected(write_failure(*csv_, written.error()));
        }
    }
    if (changes_csv_) {
        if (auto written = write_changes_csv(fleet); !written) {
            return std::unexpected(write_failure(*changes_csv_, written.error()));
        }
    }
    return {};
}

std::expected<void, Failure> ReportWriter::write_data(const Fleet& fleet)
{
    BufferedFile& file = page_;
    std::string& out = file.buffer();
    out += report_page::k_before_data;
    out += "{\"version\":2,\"generado\":";
    append_script_data_string(out, moment_.generated);
    out += ",\"ahora\":";
    append_number(out, seconds_of(moment_.now));
    out += ",\"diasSinReportar\":";
    append_number(out, stale_days_);
    out += ",\"unidades\":[";
    for (std::size_t i = 0; i < capacity_units.size(); ++i) {
        out += i == 0 ? "" : ",";
        append_script_data_string(out, capacity_units[i]);
    }
    out += "],\"columnasEquipos\":[";
    bool first_column = true;
    for (const MachineColumn& column : k_machine_columns) {
        if (column.title.empty()) {
            continue;
        }
        out += first_column ? "{\"clave\":" : ",{\"clave\":";
        first_column = false;
        append_script_data_string(out, column.key);
        out += ",\"titulo\":";
        append_script_data_string(out, column.title);
        out += '}';
    }
    out += "],";
    if (auto written = append_column(file, "textos", fleet.texts.size(),
                                     [&fleet](std::string& o, std::size_t i) {
                                         append_script_data_string(
                                             o, fleet.texts.text(static_cast<std::uint32_t>(i)));
                                     });
        !written) {
        return written;
    }

    // Each table: one column after another, every column as long as the table.
    const auto table = [&file](std::string_view name, std::size_t rows,
                               const auto&... columns) -> std::expected<void, Failure> {
        std::string& text = file.buffer();
        text += ",\"";
        text += name;
        text += "\":{";
        bool first = true;
        std::expected<void, Failure> result;
        const auto one = [&](const auto& column) {
            if (!result) {
                return;
            }
            if (!first) {
                file.buffer() += ',';
            }
            first = false;
            result = append_column(file, column.first, rows, column.second);
        };
        (one(columns), ...);
        file.buffer() += '}';
        return result;
    };
    const auto column = [](std::string_view name, auto cell) { return std::pair{name, cell}; };
    const auto number = [](std::int64_t value) { return std::to_string(value); };

    const std::vector<Machine>& machines = fleet.machines;
    const auto machine_text = [&machines](RunText text) {
        return [&machines, text](std::string& o, std::size_t i) {
            o += std::to_string(machines[i].latest[at(text)]);
        };
    };
    const auto machine_bytes = [&machines, &fleet](RunText text) {
        return [&machines, &fleet, text](std::string& o, std::size_t i) {
            append_bytes(o, fleet.texts.text(machines[i].latest[at(text)]));
        };
    };
    if (auto written = table(
            "equipos", machines.size(), column("nombre", machine_text(RunText::name)),
            column("fabricante", machine_text(RunText::manufacturer)),
            column("marca", [&machines](std::string& o,
                                        std::size_t i) { o += std::to_string(machines[i].brand); }),
            column("modelo", machine_text(RunText::model)),
            column("cpu", machine_text(RunText::cpu)),
            column("memoria", machine_text(RunText::memory)),
            column("memoriaBytes", machine_bytes(RunText::memory)),
            column("modulos", machine_text(RunText::modules)),
            column("disco", machine_text(RunText::disk)),
            column("discoBytes", machine_bytes(RunText::disk)),
            column("discos", machine_text(RunText::disks)),
            column("usuario", machine_text(RunText::windows_user)),
            column("persona", machine_text(RunText::person)),
            column("primera",
                   [&machines, &number](std::string& o, std::size_t i) {
                       o += number(seconds_of(machines[i].first_run));
                   }),
            column("ultima",
                   [&machines, &number](std::string& o, std::size_t i) {
                       o += number(seconds_of(machines[i].last_run));
                   }),
            column("ejecuciones",
                   [&machines](std::string& o, std::size_t i) {
                       o += std::to_string(machines[i].runs);
                   }));
        !written) {
        return written;
    }

    const std::vector<Use>& uses = fleet.uses;
    if (auto written = table(
            "usos", uses.size(),
            column("equipo", [&uses](std::string& o,
                                     std::size_t i) { o += std::to_string(uses[i].machine); }),
            column("usuario",
                   [&uses](std::string& o, std::size_t i) {
                       o += std::to_string(uses[i].windows_user);
                   }),
            column("persona",
                   [&uses](std::string& o, std::size_t i) { o += std::to_string(uses[i].person); }),
            column("primera",
                   [&uses](std::string& o, std::size_t i) {
                       o += std::to_string(seconds_of(uses[i].first_run));
                   }),
            column("ultima",
                   [&uses](std::string& o, std::size_t i) {
                       o += std::to_string(seconds_of(uses[i].last_run));
                   }),
            column("ejecuciones",
                   [&uses](std::string& o, std::size_t i) { o += std::to_string(uses[i].runs); }));
        !written) {
        return written;
    }

    const std::vector<Change>& changes = fleet.changes;
    const auto capacity = [](const Change& change) {
        return k_change_fields[change.field].list.has_value();
    };
    if (auto written = table(
            "cambios", changes.size(),
            column("equipo",
                   [&changes](std::string& o, std::size_t i) {
                       o += std::to_string(changes[i].machine);
                   }),
            column("campo",
                   [&changes](std::string& o, std::size_t i) {
                       append_script_data_string(o, k_change_fields[changes[i].field].column);
                   }),
            column("tipo",
                   [&changes](std::string& o, std::size_t i) {
                       append_script_data_string(o, change_kind_key(changes[i].kind));
                   }),
            column("antes", [&changes](std::string& o,
                                       std::size_t i) { o += std::to_string(changes[i].before); }),
            column("despues", [&changes](std::string& o,
                                         std::size_t i) { o += std::to_string(changes[i].after); }),
            column("antesBytes",
                   [&changes, &fleet, &capacity](std::string& o, std::size_t i) {
                       if (capacity(changes[i])) {
                           append_bytes(o, fleet.texts.text(changes[i].before));
                       } else {
                           o += "null";
                       }
                   }),
            column("despuesBytes",
                   [&changes, &fleet, &capacity](std::string& o, std::size_t i) {
                       if (capacity(changes[i])) {
                           append_bytes(o, fleet.texts.text(changes[i].after));
                       } else {
                           o += "null";
                       }
                   }),
            column("antesLista",
                   [&changes](std::string& o, std::size_t i) {
                       o += std::to_string(changes[i].before_list);
                   }),
            column("despuesLista",
                   [&changes](std::string& o, std::size_t i) {
                       o += std::to_string(changes[i].after_list);
                   }),
            column("fechaAntes",
                   [&changes](std::string& o, std::size_t i) {
                       o += std::to_string(seconds_of(changes[i].before_run));
                   }),
            column("fechaDespues",
                   [&changes](std::string& o, std::size_t i) {
                       o += std::to_string(seconds_of(changes[i].after_run));
                   }),
            column("vigente",
                   [&changes, &fleet](std::string& o, std::size_t i) {
                       o += fleet.still_holds(changes[i]) ? '1' : '0';
                   }));
        !written) {
        return written;
    }

    const auto& weeks = fleet.weeks;
    if (auto written =
            table("semanas", weeks.size(),
                  column("lunes", [&weeks](std::string& o,
                                           std::size_t i) { o += std::to_string(weeks[i].first); }),
                  column("ejecuciones",
                         [&weeks](std::string& o, std::size_t i) {
                             o += std::to_string(weeks[i].second);
                         }));
        !written) {
        return written;
    }

    const auto& renames = fleet.renames;
    if (auto written = table("renombres", renames.size(),
                             column("anterior",
                                    [&renames](std::string& o, std::size_t i) {
                                        o += std::to_string(renames[i].old_machine);
                                    }),
                             column("nuevo",
                                    [&renames](std::string& o, std::size_t i) {
                                        o += std::to_string(renames[i].new_machine);
                                    }),
                             column("dias",
                                    [&renames](std::string& o, std::size_t i) {
                                        o += std::to_string(renames[i].gap_days);
                                    }));
        !written) {
        return written;
    }
    const auto& duplicates = fleet.duplicates;
    if (auto written = table(
            "duplicados", duplicates.size(),
            column("a", [&duplicates](std::string& o,
                                      std::size_t i) { o += std::to_string(duplicates[i].a); }),
            column("b", [&duplicates](std::string& o,
                                      std::size_t i) { o += std::to_string(duplicates[i].b); }));
        !written) {
        return written;
    }

    const auto optional_date = [](const std::optional<DateKey>& date) {
        return date ? std::to_string(seconds_of(*date)) : std::string{"null"};
    };
    std::string& tail = file.buffer();
    tail += ",\"resumen\":{\"equipos\":";
    append_number(tail, static_cast<std::int64_t>(machines.size()));
    tail += ",\"estimados\":";
    append_number(tail, static_cast<std::int64_t>(machines.size() - renames.size()));
    tail += ",\"ejecuciones\":";
    append_number(tail, fleet.runs);
    tail += ",\"personas\":";
    append_number(tail, fleet.people);
    tail += ",\"primera\":";
    tail += optional_date(fleet.first_run);
    tail += ",\"ultima\":";
    tail += optional_date(fleet.last_run);
    tail += "}}";
    tail += report_page::k_after_data;
    return file.flush_if_full();
}

std::expected<void, Failure> ReportWriter::write_machines_csv(const Fleet& fleet)
{
    BufferedFile& file = *csv_;
    file.buffer() += machines_csv_heading();
    for (const std::uint32_t index : fleet.machines_by_name()) {
        const Machine& machine = fleet.machines[index];
        std::string& line = file.buffer();
        bool first = true;
        for (const MachineColumn& column : k_machine_columns) {
            if (column.csv_heading.empty()) {
                continue;
            }
            if (!first) {
                line += k_csv_separator;
            }
            first = false;
            switch (column.value) {
            case MachineValue::text:
                append_csv_field(line, fleet.texts.text(machine.latest[at(column.text)]));
                break;
            case MachineValue::gigabytes:
                append_gigabytes(line, fleet.texts.text(machine.latest[at(column.text)]));
                break;
            case MachineValue::last_run:
                line += date_text(machine.last_run);
                break;
            case MachineValue::runs:
                line += std::to_string(machine.runs);
                break;
            case MachineValue::first_run:
                line += date_text(machine.first_run);
                break;
            case MachineValue::days_since_last_run:
                line += std::to_string(days_between(machine.last_run, moment_.now));
                break;
            }
        }
        line += "\r\n";
        if (auto flushed = file.flush_if_full(); !flushed) {
            return flushed;
        }
    }
    return {};
}

std::expected<void, Failure> ReportWriter::write_changes_csv(const Fleet& fleet)
{
    BufferedFile& file = *changes_csv_;
    file.buffer() += k_changes_csv_heading;
    for (const Change& change : fleet.changes) {
        std::string& line = file.buffer();
        const Machine& machine = fleet.machines[change.machine];
        append_csv_field(line, fleet.texts.text(machine.latest[at(RunText::name)]));
        line += k_csv_separator;
        line += k_change_fields[change.field].label;
        line += k_csv_separator;
        line += change_kind_key(change.kind);
        line += k_csv_separator;
        append_csv_field(line, fleet.texts.text(change.before));
        line += k_csv_separator;
        append_csv_field(line, fleet.texts.text(change.after));
        line += k_csv_separator;
        line += date_text(change.before_run);
        line += k_csv_separator;
        line += date_text(change.after_run);
        line += k_csv_separator;
        line += fleet.still_holds(change) ? "sí" : "no";
        line += "\r\n";
        if (auto flushed = file.flush_if_full(); !flushed) {
            return flushed;
        }
    }
    return {};
}

std::expected<void, ReportError> ReportWriter::finish()
{
    // The CSVs first: a page in place with a CSV missing would look complete.
    for (std::optional<BufferedFile>* csv : {&csv_, &changes_csv_}) {
        if (*csv) {
            if (auto committed = (*csv)->commit(); !committed) {
                return std::unexpected(write_failure(**csv, committed.error()));
            }
        }
    }
    if (auto committed = page_.commit(); !committed) {
        return std::unexpected(write_failure(page_, committed.error()));
    }
    return {};
}

} // namespace inventario
