#include "report/fleet_pass.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "base/whole_number.h"
#include "report/calendar.h"

namespace inventario {

namespace {

enum Column : std::size_t { k_id, k_key, k_created_at, k_first_text };

// The texts that nothing holds are dropped once they and the rest weigh this much at least.
constexpr std::size_t k_first_collection = 4 * 1024 * 1024;

// What the page's data subtracts from the digits of a date that is no day of the calendar.
constexpr std::int64_t k_odd_page_date_offset = 200'000'000'000'000;

std::string make_query(std::string_view filter, std::string_view order)
{
    std::string query = "SELECT id, WEIGHT_STRING(computersystem_name), created_at";
    for (const RunTextColumn& column : k_run_text_columns) {
        query += ", ";
        query += column.sql;
    }
    query += " FROM devices";
    query += filter;
    query += order;
    return query;
}

// Days from 1970-01-01 to the date (proleptic Gregorian), after H. Hinnant's days_from_civil.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// The key without the weights of trailing spaces: the column's PAD SPACE collation compares
// names as if padded with spaces, so "PC-1", "PC-1 " and "PC-1" with a no-break space are one.
std::string_view trimmed_key(std::string_view key, std::string_view space)
{
    if (space.empty()) {
        return key;
    }
    while (key.size() >= space.size() && key.size() % space.size() == 0 && key.ends_with(space)) {
        key.remove_suffix(space.size());
    }
    return key;
}

// The six facts of a run that the rename and duplicate rules compare.
IdentityFacts identity_facts(const RunTexts& texts)
{
    const auto text = [&texts](RunText which) { return texts[static_cast<std::size_t>(which)]; };
    return {text(RunText::manufacturer), text(RunText::model), text(RunText::cpu),
            text(RunText::modules),      text(RunText::disks), text(RunText::windows_user)};
}

} // namespace

std::optional<DateKey> parse_date(std::string_view text)
{
    // "YYYY-MM-DD hh:mm:ss"
    constexpr std::string_view shape = "0000-00-00 00:00:00";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    DateKey key = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0') {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            key = key * 10 + (text[i] - '0');
        } else if (text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    return key;
}

std::int64_t seconds_of(DateKey date)
{
    const std::int64_t second = date % 100;
    const std::int64_t minute = date / 100 % 100;
    const std::int64_t hour = date / 10000 % 100;
    // A zero month or day (MariaDB stores "0000-00-00") counts as the first.
    const auto day = static_cast<unsigned>(std::max<std::int64_t>(date / 1000000 % 100, 1));
    const auto month =
        static_cast<unsigned>(std::clamp<std::int64_t>(date / 100000000 % 100, 1, 12));
    const std::int64_t year = date / 10000000000;
    return days_from_civil(year, month, day) * k_seconds_per_day + hour * 3600 + minute * 60 +
           second;
}

std::string date_text(DateKey date)
{
    std::string text(19, ' ');
    const std::string_view shape = "0000-00-00 00:00:00";
    for (std::size_t i = shape.size(); i-- > 0;) {
        if (shape[i] == '0') {
            text[i] = static_cast<char>('0' + date % 10);
            date /= 10;
        } else {
            text[i] = shape[i];
        }
    }
    return text;
}

std::int64_t page_date(DateKey date)
{
    const std::int64_t second = date % 100;
    const std::int64_t minute = date / 100 % 100;
    const std::int64_t hour = date / 10000 % 100;
    const std::int64_t day = date / 1000000 % 100;
    const std::int64_t month = date / 100000000 % 100;
    const std::int64_t year = date / 10000000000;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    constexpr std::array<std::int64_t, 12> month_days{31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
    const bool calendar =
        year >= 1000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
        day <= month_days[static_cast<std::size_t>(std::clamp<std::int64_t>(month, 1, 12) - 1)] +
                   (month == 2 && leap ? 1 : 0) &&
        hour < 24 && minute < 60 && second < 60;
    return calendar ? seconds_of(date) : date - k_odd_page_date_offset;
}

bool Fleet::still_holds(const Change& change) const
{
    const ChangeField& field = k_change_fields[change.field];
    return machines[change.machine].latest[static_cast<std::size_t>(field.text)] == change.after;
}

std::vector<std::uint32_t> Fleet::machines_by_name() const
{
    std::vector<std::uint32_t> order(machines.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const std::string_view space = space_weight;
    // As the collation compares: the shorter key goes on as if padded with spaces.
    const auto compare = [space](std::string_view a, std::string_view b) {
        const std::size_t common = std::min(a.size(), b.size());
        if (const int head = a.substr(0, common).compare(b.substr(0, common)); head != 0) {
            return head;
        }
        const bool a_longer = a.size() > b.size();
        std::string_view rest = (a_longer ? a : b).substr(common);
        while (!rest.empty() && !space.empty()) {
            const std::string_view unit = rest.substr(0, space.size());
            if (const int c = unit.compare(space); c != 0) {
                return a_longer ? c : -c;
            }
            rest.remove_prefix(unit.size());
        }
        return 0;
    };
    std::sort(order.begin(), order.end(), [this, &compare](std::uint32_t a, std::uint32_t b) {
        const int c = compare(keys.text(a), keys.text(b));
        return c != 0 ? c < 0 : a < b;
    });
    return order;
}

FleetPass::FleetPass()
{
    fleet_.texts.intern({});
}

std::string_view FleetPass::space_weight_query()
{
    // A space in the column's own collation (the column's collation wins over the literal's).
    return "SELECT WEIGHT_STRING(RIGHT(CONCAT(computersystem_name, ' '), 1)) FROM devices LIMIT 1";
}

const std::string& FleetPass::query()
{
    static const std::string text = make_query({}, " ORDER BY id");
    return text;
}

std::expected<FleetPass::Row, ReportError> FleetPass::read_head(ResultRow row, bool adding)
{
    const auto unreadable = [](std::string_view what) {
        return std::unexpected(
            ReportError{ReportErrorKind::reading,
                        "the server sent a row without a readable " + std::string{what}});
    };
    Row result{};
    const std::optional<std::uint64_t> id =
        row[k_id] ? parse_unsigned_number(*row[k_id]) : std::nullopt;
    if (!id) {
        return unreadable("id");
    }
    result.id = *id;
    const std::optional<DateKey> date =
        row[k_created_at] ? parse_date(*row[k_created_at]) : std::nullopt;
    if (!date) {
        return unreadable("created_at");
    }
    result.date = *date;
    if (!row[k_key]) {
        return unreadable("collation weight of computersystem_name");
    }
    const std::string_view key = trimmed_key(*row[k_key], fleet_.space_weight);
    if (adding) {
        const auto [machine, added] = fleet_.keys.add(key);
        result.machine = machine;
        if (added) {
            fleet_.machines.emplace_back();
            first_.emplace_back();
        }
    } else {
        result.machine = fleet_.keys.find(key).value_or(k_no_index);
    }
    return result;
}

void FleetPass::read_texts(ResultRow row, Row& run)
{
    // Most runs repeat their machine's latest texts: a comparison spares the lookup.
    const Machine& machine = fleet_.machines[run.machine];
    const RunTexts* latest = machine.runs > 0 ? &machine.latest : nullptr;
    for (std::size_t i = 0; i < k_run_texts; ++i) {
        const std::optional<std::string_view>& field = row[k_first_text + i];
        const std::string_view text = field ? *field : std::string_view{};
        run.texts[i] = latest != nullptr && fleet_.texts.text((*latest)[i]) == text
                           ? (*latest)[i]
                           : fleet_.texts.intern(text);
    }
}

std::expected<void, ReportError> FleetPass::add(ResultRow row)
{
    auto read_row = read_head(row, true);
    if (!read_row) {
        return std::unexpected(std::move(read_row.error()));
    }
    Row& run = *read_row;

    ++fleet_.runs;
    fleet_.first_run = std::min(fleet_.first_run.value_or(run.date), run.date);
    fleet_.last_run = std::max(fleet_.last_run.value_or(run.date), run.date);
    // Runs come in bursts of one day: its week is known from the run before.
    if (const DateKey date_day = run.date / 1000000; date_day != week_day_) {
        week_ = weeks_.try_emplace(monday_of(seconds_of(run.date)), 0).first;
        week_day_ = date_day;
    }
    ++week_->second;

    // A marked machine's runs are all read again: nothing of them is kept now.
    Machine& machine = fleet_.machines[run.machine];
    if (machine.late) {
        return {};
    }
    if (machine.runs > 0 &&
        std::pair{run.date, run.id} < std::pair{machine.last_run, machine.last_id}) {
        machine.late = true;
        ++late_machines_;
        return {};
    }
    read_texts(row, run);
    apply(run.machine, run);
    collect_if_due();
    return {};
}

void FleetPass::apply(std::uint32_t index, const Row& run)
{
    Machine& machine = fleet_.machines[index];
    const std::uint32_t windows_user = run.texts[static_cast<std::size_t>(RunText::windows_user)];
    const std::uint32_t person = run.texts[static_cast<std::size_t>(RunText::person)];
    if (machine.runs == 0) {
        first_[index] = {identity_facts(run.texts), run.id};
        machine.first_run = run.date;
    } else {
        for (std::size_t f = 0; f < k_change_fields.size(); ++f) {
            const ChangeField& field = k_change_fields[f];
            const auto at = static_cast<std::size_t>(field.text);
            const std::uint32_t before = machine.latest[at];
            const std::uint32_t after = run.texts[at];
            if (before == after) {
                continue;
            }
            const std::uint32_t before_list =
                field.list ? machine.latest[static_cast<std::size_t>(*field.list)] : 0;
            const std::uint32_t after_list =
                field.list ? run.texts[static_cast<std::size_t>(*field.list)] : 0;
            const std::optional<ChangeKind> kind =
                classify_change(field.column, fleet_.texts.text(before), fleet_.texts.text(after),
                                fleet_.texts.text(before_list), fleet_.texts.text(after_list));
            fleet_.changes.push_back({index, static_cast<std::uint8_t>(f),
                                      kind.value_or(ChangeKind::model), before, after, before_list,
                                      after_list, machine.last_run, run.date});
        }
    }
    // The Windows user and person of this run: most runs have those of the run before.
    std::uint32_t use = machine.current_use;
    if (use == k_no_index || fleet_.uses[use].windows_user != windows_user ||
        fleet_.uses[use].person != person) {
        use = machine.first_use;
        while (use != k_no_index && (fleet_.uses[use].windows_user != windows_user ||
                                     fleet_.uses[use].person != person)) {
            use = fleet_.uses[use].next;
        }
        if (use == k_no_index) {
            use = static_cast<std::uint32_t>(fleet_.uses.size());
            fleet_.uses.push_back(
                {index, windows_user, person, 0, machine.first_use, run.date, run.date, 0});
            machine.first_use = use;
        }
        machine.current_use = use;
    }
    ++fleet_.uses[use].runs;
    fleet_.uses[use].last_run = run.date;

    machine.latest = run.texts;
    machine.last_run = run.date;
    machine.last_id = run.id;
    ++machine.runs;
}

std::optional<std::string> FleetPass::again_query()
{
    if (late_machines_ == 0) {
        return std::nullopt;
    }
    // What was gathered of them goes; their runs are read again whole. The other machines take
    // no more runs, so that their links into the uses may go stale.
    std::erase_if(fleet_.changes,
                  [this](const Change& c) { return fleet_.machines[c.machine].late; });
    std::erase_if(fleet_.uses, [this](const Use& u) { return fleet_.machines[u.machine].late; });
    std::uint64_t from = UINT64_MAX;
    for (std::size_t i = 0; i < fleet_.machines.size(); ++i) {
        if (fleet_.machines[i].late) {
            from = std::min(from, first_[i].id);
            fleet_.machines[i] = Machine{.late = true};
            first_[i] = {};
        }
    }
    late_machines_ = 0;
    collect(true);
    // The server sorts by two fixed-size columns, from where the marked machines' runs begin:
    // one more read of the table at most, whatever their number and their names' length, and
    // their runs come in date order, so that none of them is held here.
    return make_query(" WHERE id >= " + std::to_string(from), " ORDER BY created_at, id");
}

std::expected<void, ReportError> FleetPass::add_again(ResultRow row)
{
    auto read_row = read_head(row, false);
    if (!read_row) {
        return std::unexpected(std::move(read_row.error()));
    }
    Row& run = *read_row;
    if (run.machine == k_no_index || !fleet_.machines[run.machine].late) {
        return {};
    }
    read_texts(row, run);
    apply(run.machine, run);
    collect_if_due();
    return {};
}

void FleetPass::collect_if_due()
{
    if (fleet_.texts.weight() >= next_collection_) {
        collect(true);
    }
}

void FleetPass::collect(bool with_first_runs)
{
    std::vector<bool> marked(fleet_.texts.size());
    marked[0] = true;
    std::size_t held = 0;
    const auto each_held = [this, with_first_runs, &held](const auto& visit) {
        for (Machine& machine : fleet_.machines) {
            for (std::uint32_t& text : machine.latest) {
                visit(text);
            }
            visit(machine.brand);
        }
        if (with_first_runs) {
            for (FirstRun& first : first_) {
                IdentityFacts& f = first.facts;
                for (std::uint32_t* text :
                     {&f.manufacturer, &f.model, &f.cpu, &f.modules, &f.disks, &f.windows_user}) {
                    visit(*text);
                }
            }
        }
        for (Use& use : fleet_.uses) {
            visit(use.windows_user);
            visit(use.person);
        }
        for (Change& change : fleet_.changes) {
            visit(change.before);
            visit(change.after);
            visit(change.before_list);
            visit(change.after_list);
        }
        held = fleet_.machines.size() * (k_run_texts + 1) + fleet_.uses.size() * 2 +
               fleet_.changes.size() * 4 + (with_first_runs ? first_.size() * 6 : 0);
    };
    each_held([&marked](std::uint32_t& text) { marked[text] = true; });
    if (std::find(marked.begin(), marked.end(), false) != marked.end()) {
        const std::vector<std::uint32_t> new_ids = fleet_.texts.keep(marked);
        each_held([&new_ids](std::uint32_t& text) { text = new_ids[text]; });
    }
    // The next collection once what is dropped by then would weigh at least what this one kept
    // and walked: a text costs its collections no more than a copy or two of itself.
    next_collection_ =
        std::max(k_first_collection, 2 * (fleet_.texts.weight() + held * sizeof(std::uint32_t)));
}

void FleetPass::count_people()
{
    // Every run's person is in a use of its machine: the people are those of the uses, each
    // spelling under each login once, joined by the rule of same_people.
    std::vector<std::string> folded(fleet_.texts.size());
    std::vector<bool> folded_yet(fleet_.texts.size());
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> name_of; // (login, person)
    std::vector<TypedName> names;
    std::vector<std::size_t> use_name(fleet_.uses.size());
    for (std::size_t u = 0; u < fleet_.uses.size(); ++u) {
        const Use& use = fleet_.uses[u];
        if (!folded_yet[use.person]) {
            folded_yet[use.person] = true;
            folded[use.person] = fold_person_name(fleet_.texts.text(use.person));
        }
        const auto [at, added] = name_of.try_emplace({use.windows_user, use.person}, names.size());
        if (added) {
            names.push_back({use.windows_user, folded[use.person]});
        }
        use_name[u] = at->second;
    }
    const std::vector<std::size_t> person_of = same_people(names);
    // The people numbered by their folded name, so that one name under two logins is one person.
    std::map<std::string_view, std::uint32_t> numbers;
    for (std::size_t u = 0; u < fleet_.uses.size(); ++u) {
        const std::string_view name = names[person_of[use_name[u]]].folded;
        fleet_.uses[u].who =
            name.empty() ? 0 : numbers.try_emplace(name, numbers.size() + 1).first->second;
    }
    fleet_.people = static_cast<std::int64_t>(numbers.size());
}

Fleet FleetPass::finish()
{
    for (Machine& machine : fleet_.machines) {
        machine.brand = fleet_.texts.intern(manufacturer_group(
            fleet_.texts.text(machine.latest[static_cast<std::size_t>(RunText::manufacturer)])));
    }
    count_people();
    fleet_.weeks.assign(weeks_.begin(), weeks_.end());

    std::stable_sort(fleet_.changes.begin(), fleet_.changes.end(),
                     [](const Change& a, const Change& b) { return a.after_run > b.after_run; });

    std::vector<MachineFacts> facts;
    facts.reserve(fleet_.machines.size());
    for (std::size_t i = 0; i < fleet_.machines.size(); ++i) {
        const Machine& machine = fleet_.machines[i];
        facts.push_back({first_[i].facts, identity_facts(machine.latest),
                         seconds_of(machine.first_run), seconds_of(machine.last_run)});
    }
    fleet_.renames = find_renames(facts);
    fleet_.duplicates = find_duplicates(facts);
    // The rules are done: the first runs' facts go unless something shown holds them too.
    collect(false);
    first_.clear();
    return std::move(fleet_);
}

} // namespace inventario
