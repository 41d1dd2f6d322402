#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/fleet_rules.h"
#include "report/machine_columns.h"
#include "report/report_error.h"
#include "report/snapshot.h"
#include "report/text_interner.h"

namespace inventario {

// A DATETIME as the number YYYYMMDDhhmmss: it orders as the server orders the column, whatever
// odd dates ("0000-00-00") a row holds.
using DateKey = std::int64_t;

// The whole seconds since 1970-01-01 00:00 of a date, read as if it were UTC.
std::int64_t seconds_of(DateKey date);
// The date as the server writes it, "YYYY-MM-DD hh:mm:ss".
std::string date_text(DateKey date);
// The DATETIME text as the server sends it, or nullopt for any other text.
std::optional<DateKey> parse_date(std::string_view text);

// What the page's data holds for a stored date below which it writes odd dates.
inline constexpr std::int64_t k_odd_page_dates = -100'000'000'000'000;
// The date as the page's data holds it: its seconds (seconds_of) when it is a day and time of the
// calendar in the years 1000 to 9999; any other stored date ("0000-00-00 00:00:00", a zero month
// or day, the year 999) as its digits YYYYMMDDhhmmss less 2 * 10^14, below k_odd_page_dates and
// so before every real date, which the page shows as stored instead of as some real date.
std::int64_t page_date(DateKey date);

// The interned texts of one run, by RunText.
using RunTexts = std::array<std::uint32_t, k_run_texts>;

// The fields whose changes between consecutive runs of a machine the report shows, compared
// byte for byte, with the list that explains a capacity's change.
struct ChangeField {
    std::string_view column;
    RunText text;
    std::optional<RunText> list;
    std::string_view label; // the field as the CSV of changes names it
};
inline constexpr std::array<ChangeField, 5> k_change_fields{{
    {"total_memory", RunText::memory, RunText::modules, "Memoria"},
    {"total_disk", RunText::disk, RunText::disks, "Disco"},
    {"cpu_name", RunText::cpu, std::nullopt, "CPU"},
    {"computersystem_model", RunText::model, std::nullopt, "Modelo"},
    {"computersystem_username", RunText::windows_user, std::nullopt, "Usuario de Windows"},
}};

inline constexpr std::uint32_t k_no_index = UINT32_MAX;

// What the report shows of one machine: its latest run's texts and what its runs add up to.
struct Machine {
    RunTexts latest{};
    DateKey first_run = 0;
    DateKey last_run = 0;
    std::uint64_t last_id = 0;
    std::uint32_t runs = 0;
    std::uint32_t current_use = k_no_index; // the use of the latest run, while reading
    std::uint32_t first_use = k_no_index;   // the machine's uses, linked by Use::next
    std::uint32_t brand = 0;                // the grouped spelling of the latest manufacturer
    bool late = false; // a run came after a later-dated one: read again in date order
};

// Of a machine's first run, what the rename rule compares (manufacturer, model, CPU, memory
// modules, disks, Windows user), and the run's id.
struct FirstRun {
    IdentityFacts facts;
    std::uint64_t id = 0;
};

// One Windows user and person on one machine: the runs that had them, the first and last.
struct Use {
    std::uint32_t machine;
    std::uint32_t windows_user;
    std::uint32_t person;
    std::uint32_t runs;
    std::uint32_t next; // the machine's next use while reading
    DateKey first_run;
    DateKey last_run;
    // The person's number among the fleet's people (Fleet::people), the same for the spellings
    // that same_people joins; 0 for no name. Set when the pass is done.
    std::uint32_t who = 0;
};

// A field that differs between two consecutive runs of a machine, (created_at, id) order.
struct Change {
    std::uint32_t machine;
    std::uint8_t field; // index into k_change_fields
    ChangeKind kind;
    std::uint32_t before;
    std::uint32_t after;
    std::uint32_t before_list; // 0 for the fields without a list
    std::uint32_t after_list;
    DateKey before_run;
    DateKey after_run;
};

// Everything the page and the CSVs show, computed from one read of devices.
struct Fleet {
    // Id 0 is "". Only the texts that the page or the CSVs show: each machine's latest texts and
    // manufacturer group, its uses' and its changes' texts.
    TextInterner texts;
    TextInterner keys; // each machine's collation key; its id is the machine's index
    std::string space_weight;
    std::vector<Machine> machines; // in the order of their first run's id
    std::vector<Use> uses;
    std::vector<Change> changes; // newest first
    // The Monday 00:00 of each week with runs, in seconds, and its runs; ascending.
    std::vector<std::pair<std::int64_t, std::int64_t>> weeks;
    std::vector<Rename> renames;
    std::vector<DuplicateGroup> duplicates;
    std::int64_t runs = 0;
    std::int64_t people = 0; // the people, as same_people joins their spellings
    std::optional<DateKey> first_run;
    std::optional<DateKey> last_run;

    // Whether the new value of the change still holds on its machine's latest run.
    bool still_holds(const Change& change) const;
    // The machines' indexes in the order of their names in the column's collation.
    std::vector<std::uint32_t> machines_by_name() const;
};

// Reads devices once, in primary-key order, and groups the runs into machines on the way. A run
// whose date comes before a run of its machine read earlier (rare: a PC with a clock set back)
// marks the machine; once the pass is over, one more query reads the table again in date order
// from the first run of the first marked machine, and the marked machines' runs are grouped anew
// from it. The texts are kept only while something shown or compared holds them: those that
// nothing holds any more go as they pile up, so memory follows what the page shows, not the
// bytes read.
class FleetPass {
public:
    FleetPass();

    // The snapshot's query of the collation's weight of a space, one row of one column.
    static std::string_view space_weight_query();
    // The main query; rows of `columns` fields.
    static const std::string& query();
    static constexpr std::size_t columns = 3 + k_run_texts;

    void set_space_weight(std::string_view weight) { fleet_.space_weight = weight; }

    // One row of query().
    std::expected<void, ReportError> add(ResultRow row);

    // The query that reads the runs of the machines marked late, in date order (nullopt when
    // none is); its rows go to add_again.
    std::optional<std::string> again_query();
    std::expected<void, ReportError> add_again(ResultRow row);

    // The rest of the figures; the pass is done.
    Fleet finish();

    // What the texts kept so far take, about (TextInterner::weight).
    std::size_t text_weight() const { return fleet_.texts.weight(); }

private:
    struct Row {
        std::uint64_t id;
        DateKey date;
        std::uint32_t machine;
        RunTexts texts;
    };
    // The row's id, date and machine (k_no_index for a machine not seen unless `adding`).
    std::expected<Row, ReportError> read_head(ResultRow row, bool adding);
    // The row's texts, interned, into the run.
    void read_texts(ResultRow row, Row& run);
    void apply(std::uint32_t machine, const Row& row);
    // Drops the texts that nothing holds once they weigh as much as those that something does.
    void collect_if_due();
    void collect(bool with_first_runs);
    // Numbers each use's person and counts the people.
    void count_people();

    Fleet fleet_;
    std::vector<FirstRun> first_; // by machine
    std::size_t late_machines_ = 0;
    std::size_t next_collection_ = 0;
    std::map<std::int64_t, std::int64_t> weeks_;
    std::map<std::int64_t, std::int64_t>::iterator week_ = weeks_.end();
    DateKey week_day_ = -1; // the day (YYYYMMDD) of week_
};

} // namespace inventario
