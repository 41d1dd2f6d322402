#include "report/fleet_pass.h"
#include "report/text_interner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace inventario {
namespace {

// One row of devices as the pass reads it: the name stands for its own collation weight.
struct TestRun {
    std::uint64_t id;
    std::string date;
    std::string name;
    std::string memory = "8 GB";
    std::string person = "Ana";
    std::string manufacturer = "Fabricante";
    std::string modules = "8 GB";
    std::string login = "CONTOSO\\u";
};

// The row's fields; its id and key (the name in capitals: letter case aside, one machine) kept in
// the strings given.
void add_fields(std::vector<std::optional<std::string_view>>& fields, std::string& id,
                std::string& key, const TestRun& run)
{
    id = std::to_string(run.id);
    key = run.name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    fields = {id,         key,         run.date, run.name, run.manufacturer, "Modelo",  "CPU",
              run.memory, run.modules, "1 TB",   "1 TB",   run.login,        run.person};
}

struct PassResult {
    Fleet fleet;
    std::vector<std::string> again; // the queries that read the table once more
    std::size_t most_text_weight = 0;
};

// Reads the table as the server would send it: by id, then (if the pass asks) the rows from the
// again query's id in date order.
PassResult run_pass(const std::vector<TestRun>& table)
{
    FleetPass pass;
    PassResult result;
    std::vector<std::optional<std::string_view>> fields;
    std::string id;
    std::string key;
    std::vector<const TestRun*> rows;
    for (const TestRun& run : table) {
        rows.push_back(&run);
    }
    std::sort(rows.begin(), rows.end(),
              [](const TestRun* a, const TestRun* b) { return a->id < b->id; });
    for (const TestRun* run : rows) {
        add_fields(fields, id, key, *run);
        EXPECT_TRUE(pass.add(fields));
        result.most_text_weight = std::max(result.most_text_weight, pass.text_weight());
    }
    while (const std::optional<std::string> query = pass.again_query()) {
        result.again.push_back(*query);
        if (result.again.size() > 1) {
            break;
        }
        const std::string_view where = " WHERE id >= ";
        const std::size_t at = query->find(where);
        EXPECT_NE(at, std::string::npos) << *query;
        EXPECT_TRUE(query->ends_with(" ORDER BY created_at, id")) << *query;
        const std::uint64_t from = std::stoull(query->substr(at + where.size()));
        std::erase_if(rows, [from](const TestRun* run) { return run->id < from; });
        std::sort(rows.begin(), rows.end(), [](const TestRun* a, const TestRun* b) {
            return std::tie(a->date, a->id) < std::tie(b->date, b->id);
        });
        for (const TestRun* run : rows) {
            add_fields(fields, id, key, *run);
            EXPECT_TRUE(pass.add_again(fields));
            result.most_text_weight = std::max(result.most_text_weight, pass.text_weight());
        }
    }
    result.fleet = pass.finish();
    return result;
}

// What the page shows of a fleet, texts in place of their ids, in an order of its own.
struct Shown {
    std::vector<std::tuple<std::string, std::string, std::string, std::uint32_t, DateKey, DateKey,
                           std::string>>
        machines; // name, memory, person, runs, first and last run, manufacturer group
    std::vector<std::tuple<std::string, int, std::string, std::string, DateKey, DateKey, bool>>
        changes;
    std::vector<std::tuple<std::string, std::string, std::uint32_t, DateKey, DateKey>> uses;
    std::int64_t runs = 0;
    std::int64_t people = 0;
    std::vector<std::pair<std::string, std::string>> renames;

    bool operator==(const Shown&) const = default;
};

Shown shown(const Fleet& fleet)
{
    const auto text = [&fleet](std::uint32_t id) { return std::string{fleet.texts.text(id)}; };
    const auto latest = [&fleet, &text](std::uint32_t machine, RunText which) {
        return text(fleet.machines[machine].latest[static_cast<std::size_t>(which)]);
    };
    Shown result;
    result.runs = fleet.runs;
    result.people = fleet.people;
    for (std::uint32_t i = 0; i < fleet.machines.size(); ++i) {
        const Machine& m = fleet.machines[i];
        result.machines.emplace_back(latest(i, RunText::name), latest(i, RunText::memory),
                                     latest(i, RunText::person), m.runs, m.first_run, m.last_run,
                                     text(m.brand));
    }
    for (const Change& c : fleet.changes) {
        result.changes.emplace_back(latest(c.machine, RunText::name), c.field, text(c.before),
                                    text(c.after), c.before_run, c.after_run, fleet.still_holds(c));
    }
    for (const Use& u : fleet.uses) {
        result.uses.emplace_back(latest(u.machine, RunText::name), text(u.person), u.runs,
                                 u.first_run, u.last_run);
    }
    for (const Rename& r : fleet.renames) {
        result.renames.emplace_back(
            latest(static_cast<std::uint32_t>(r.old_machine), RunText::name),
            latest(static_cast<std::uint32_t>(r.new_machine), RunText::name));
    }
    std::sort(result.machines.begin(), result.machines.end());
    std::sort(result.changes.begin(), result.changes.end());
    std::sort(result.uses.begin(), result.uses.end());
    std::sort(result.renames.begin(), result.renames.end());
    return result;
}

// The same runs with ids in date order: the table as it would be had no clock been set back.
std::vector<TestRun> in_date_order(std::vector<TestRun> table)
{
    std::sort(table.begin(), table.end(), [](const TestRun& a, const TestRun& b) {
        return std::tie(a.date, a.id) < std::tie(b.date, b.id);
    });
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].id = i + 1;
    }
    return table;
}

std::string day(int d, int second = 0)
{
    return "2026-" + std::string{d / 28 < 9 ? "0" : ""} + std::to_string(1 + d / 28) + "-" +
           (d % 28 < 9 ? "0" : "") + std::to_string(1 + d % 28) +
           " 10:00:" + (second < 10 ? "0" : "") + std::to_string(second);
}

TEST(FleetPass, RunsDatedOutOfOrderCostOneMoreReadAndCountAsInDateOrder)
{
    struct Case {
        std::string_view what;
        std::vector<TestRun> table;
        std::uint64_t again_from; // 0: no read again
    };
    std::vector<Case> cases;
    cases.push_back(
        {"in order", {{1, day(1), "PC-A"}, {2, day(2), "PC-B"}, {3, day(3), "PC-A", "16 GB"}}, 0});
    // A clock set back on one PC among others read before it and after it.
    cases.push_back({"a clock set back",
                     {{1, day(1), "PC-ANTES"},
                      {2, day(2), "PC-RELOJ", "8 GB", "Ana"},
                      {3, day(20), "PC-RELOJ", "16 GB", "Luis"},
                      {4, day(10), "PC-RELOJ", "32 GB", "Ana"},
                      {5, day(11), "PC-OTRO", "8 GB", "Eva"},
                      {6, day(30), "PC-RELOJ", "32 GB", "Ana"},
                      {7, day(5), "PC-RELOJ", "4 GB", "Eva"},
                      {8, day(12), "PC-OTRO", "16 GB", "Eva"},
                      {9, day(10), "PC-RELOJ", "8 GB", "Ana"}},
                     2});
    // Every machine late, with names far past any index's prefix: still one read more.
    std::vector<TestRun> long_names;
    for (int m = 0; m < 300; ++m) {
        std::string name = std::string(2000, 'x') + std::to_string(m);
        long_names.push_back({static_cast<std::uint64_t>(m + 1), day(40, m % 60), name, "16 GB"});
        long_names.push_back(
            {static_cast<std::uint64_t>(m + 301), day(20, m % 60), name, "8 GB", "Luis"});
    }
    cases.push_back({"300 late machines with long names", long_names, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PassResult read = run_pass(c.table);
        const PassResult ordered = run_pass(in_date_order(c.table));
        EXPECT_TRUE(ordered.again.empty());
        if (c.again_from == 0) {
            EXPECT_TRUE(read.again.empty());
        } else {
            ASSERT_EQ(read.again.size(), 1U);
            EXPECT_NE(read.again[0].find(" WHERE id >= " + std::to_string(c.again_from) + " "),
                      std::string::npos)
                << read.again[0];
            // No name in the query: its length does not depend on the machines.
            EXPECT_LT(read.again[0].size(), FleetPass::query().size() + 64);
        }
        EXPECT_EQ(shown(read.fleet), shown(ordered.fleet));
    }
    // The clock set back, checked against its history by hand too.
    const Shown reloj = shown(run_pass(cases[1].table).fleet);
    const auto machine = std::find_if(reloj.machines.begin(), reloj.machines.end(),
                                      [](const auto& m) { return std::get<0>(m) == "PC-RELOJ"; });
    ASSERT_NE(machine, reloj.machines.end());
    EXPECT_EQ(*machine, std::make_tuple(std::string{"PC-RELOJ"}, std::string{"32 GB"},
                                        std::string{"Ana"}, 6U, *parse_date(day(2)),
                                        *parse_date(day(30)), std::string{"Fabricante"}));
    EXPECT_EQ(reloj.people, 3);
}

// Every text of the fleet is one that the page or a CSV shows.
void expect_only_shown_texts(const Fleet& fleet)
{
    std::vector<bool> held(fleet.texts.size());
    held[0] = true;
    for (const Machine& m : fleet.machines) {
        for (const std::uint32_t t : m.latest) {
            held.at(t) = true;
        }
        held.at(m.brand) = true;
    }
    for (const Use& u : fleet.uses) {
        held.at(u.windows_user) = held.at(u.person) = true;
    }
    for (const Change& c : fleet.changes) {
        held.at(c.before) = held.at(c.after) = held.at(c.before_list) = held.at(c.after_list) =
            true;
    }
    for (std::uint32_t id = 0; id < held.size(); ++id) {
        EXPECT_TRUE(held[id]) << "nothing shows text " << id << ": "
                              << fleet.texts.text(id).substr(0, 40);
    }
}

TEST(FleetPass, KeepsOnlyTheTextsThatThePageShows)
{
    // One machine, 400 runs, each with a manufacturer and memory modules of 60 KB of its own
    // (neither is a change that the page lists): only the latest run's are shown.
    constexpr int k_runs = 400;
    const auto big = [](char what, int run) {
        return std::string(60 * 1024, what) + std::to_string(run);
    };
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "each run dated before the one read before it" : "in date order");
        std::vector<TestRun> table;
        for (int run = 0; run < k_runs; ++run) {
            // Late: the first row read is the latest run; every one after it comes earlier.
            const int when = late ? (run == 0 ? k_runs : k_runs - run) : run;
            table.push_back({static_cast<std::uint64_t>(run + 1), day(when / 60, when % 60),
                             "PC-UNO", run % 100 == 99 ? "16 GB" : "8 GB", "Ana", big('f', when),
                             big('m', when)});
        }
        const PassResult read = run_pass(table);
        EXPECT_EQ(read.again.size(), late ? 1U : 0U);
        // 48 MB read each time, a few MB of texts at most held.
        EXPECT_LE(read.most_text_weight, 8U * 1024 * 1024);
        const Fleet& fleet = read.fleet;
        ASSERT_EQ(fleet.machines.size(), 1U);
        EXPECT_EQ(fleet.machines[0].runs, static_cast<std::uint32_t>(k_runs));
        EXPECT_EQ(fleet.texts.text(
                      fleet.machines[0].latest[static_cast<std::size_t>(RunText::manufacturer)]),
                  big('f', k_runs - (late ? 0 : 1)));
        // The memory's changes show their module lists: those are kept, and nothing else.
        EXPECT_FALSE(fleet.changes.empty());
        EXPECT_LE(fleet.texts.size(), 10 + 2 * fleet.changes.size() + 2);
        expect_only_shown_texts(fleet);
    }
}

TEST(FleetPass, AnOrdinaryFleetKeepsTheTextsItShowsAndNoOther)
{
    // A renamed PC, a name in two letter cases, a person handed over, memory that changed.
    const Fleet fleet =
        run_pass({{1, day(1), "pc-recepcion", "8 GB", "Ana", "Marca Vieja", "4 GB + 4 GB"},
                  {2, day(2), "PC-RECEPCION", "8 GB", "Ana", "Marca Nueva", "8 GB"},
                  {3, day(3), "PC-ANTIGUO"},
                  {4, day(5), "PC-NUEVO"},
                  {5, day(6), "PC-NUEVO", "16 GB", "Luis", "Fabricante", "16 GB"},
                  {6, day(4), "PC-NUEVO"}})
            .fleet;
    expect_only_shown_texts(fleet);
    const Shown view = shown(fleet);
    EXPECT_EQ(view.renames,
              (std::vector<std::pair<std::string, std::string>>{{"PC-ANTIGUO", "PC-NUEVO"}}));
    for (const std::string_view gone : {"pc-recepcion", "Marca Vieja", "4 GB + 4 GB"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(fleet.texts.find(gone), std::nullopt);
    }
    for (const std::string_view kept :
         {"PC-RECEPCION", "Marca Nueva", "8 GB", "16 GB", "Luis", "Ana"}) {
        SCOPED_TRACE(kept);
        EXPECT_NE(fleet.texts.find(kept), std::nullopt);
    }
}

TEST(FleetDates, ReadTheServersTextAsSecondsOfUtc)
{
    const struct {
        std::string_view text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2000-02-29 12:00:00", 951825600},
        {"2026-12-17 16:00:00", 1797523200},
        {"9999-12-31 23:59:59", 253402300799},
        {"0000-00-00 00:00:00", -62167219200}, // a zero month and day count as the first
        {"2026-12-17", std::nullopt},
        {"2026-12-17 16:00:00.5", std::nullopt},
        {"2026-12-17T16:00:00", std::nullopt},
        {"2026-1a-17 16:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DateKey> date = parse_date(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_EQ(seconds_of(*date), *c.seconds);
            EXPECT_EQ(date_text(*date), c.text);
        }
    }
    // Ordered as the server orders the column.
    EXPECT_LT(*parse_date("2026-12-17 09:59:59"), *parse_date("2026-12-17 10:00:00"));
    EXPECT_LT(*parse_date("0000-00-00 00:00:00"), *parse_date("0001-01-01 00:00:00"));
}

TEST(FleetDates, GoIntoThePageAsSecondsOrAsStoredWhenNoDayOfTheCalendar)
{
    const struct {
        std::string_view text;
        std::int64_t page; // seconds, or the stored digits less 2 * 10^14
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"2026-12-17 16:00:00", 1797523200},
        {"1000-01-01 00:00:00", -30610224000},
        {"9999-12-31 23:59:59", 253402300799},
        {"2000-02-29 12:00:00", 951825600},
        {"0000-00-00 00:00:00", -200000000000000},
        {"0999-12-31 23:59:59", 9991231235959 - 200000000000000},
        {"2026-00-00 00:00:00", 20260000000000 - 200000000000000},
        {"2026-05-00 10:00:00", 20260500100000 - 200000000000000},
        {"2026-00-17 10:00:00", 20260017100000 - 200000000000000},
        {"2026-02-29 00:00:00", 20260229000000 - 200000000000000}, // 2026 is not a leap year
        {"1900-02-29 00:00:00", 19000229000000 - 200000000000000},
        {"2026-04-31 00:00:00", 20260431000000 - 200000000000000},
        {"2026-13-01 00:00:00", 20261301000000 - 200000000000000},
        {"2026-12-17 24:00:00", 20261217240000 - 200000000000000},
        {"2026-12-17 23:60:00", 20261217236000 - 200000000000000},
        {"2026-12-17 23:59:60", 20261217235960 - 200000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DateKey> date = parse_date(c.text);
        ASSERT_TRUE(date);
        EXPECT_EQ(page_date(*date), c.page);
        // Below every real date, or among them.
        EXPECT_EQ(page_date(*date) < k_odd_page_dates, c.page < -100000000000000);
    }
    // Odd dates keep the server's order among themselves.
    EXPECT_LT(page_date(*parse_date("0000-00-00 00:00:00")),
              page_date(*parse_date("0000-01-00 00:00:00")));
    EXPECT_LT(page_date(*parse_date("0999-12-31 23:59:59")),
              page_date(*parse_date("2026-00-00 00:00:00")));
}

TEST(FleetOrder, NamesSortAsTheCollationPadsTheShorterWithSpaces)
{
    // Weights of a PAD SPACE collation, two bytes each: the space is 0209, a tab 0201.
    Fleet fleet;
    fleet.space_weight = "\x02\x09";
    const std::vector<std::string_view> keys{
        "\x0e\x33\x0e\x60", // "ab"
        "\x0e\x33",         // "a"
        "\x0e\x33\x02\x01", // "a\t": a tab weighs less than the space that pads "a"
        "\x0e\x33\x02\x10", // a character that weighs more than a space
        "\x0e\x30",         // a name that sorts first
    };
    for (const std::string_view key : keys) {
        fleet.keys.intern(key);
        fleet.machines.emplace_back();
    }
    EXPECT_EQ(fleet.machines_by_name(), (std::vector<std::uint32_t>{4, 2, 1, 3, 0}));
}

// A name typed with its first words only is the person of the longer name under the same login,
// on any machine; under another login, or beginning two names, it stays apart.
TEST(FleetPass, CountsAPersonTypedWithoutTheSecondSurnameOnce)
{
    const std::string mruiz = "CONSEJERIA\\mruiz2";
    const std::vector<TestRun> table{
        {1, day(1), "PC-A", "8 GB", "Mar\u00eda Jos\u00e9 Ruiz Morales", "F", "8 GB", mruiz},
        {2, day(2), "PC-A", "8 GB", "maria jose ruiz", "F", "8 GB", mruiz},
        {3, day(3), "PC-B", "8 GB", "Mar\u00eda Jos\u00e9 Ruiz", "F", "8 GB", mruiz},
        {4, day(4), "PC-C", "8 GB", "Mar\u00eda Jos\u00e9 Ruiz", "F", "8 GB", "CONSEJERIA\\otra"},
        {5, day(5), "PC-D", "8 GB", "Ana"},
        {6, day(6), "PC-D", "8 GB", "Ana Bel\u00e9n"},
        {7, day(7), "PC-D", "8 GB", "Ana Mar\u00eda"},
        {8, day(8), "PC-D", "8 GB", ""},
    };
    const Fleet fleet = run_pass(table).fleet;
    // María José Ruiz Morales; María José Ruiz under the other login; Ana, Ana Belén and Ana
    // María ("Ana" begins two names: apart).
    EXPECT_EQ(fleet.people, 5);
    std::map<std::string, std::set<std::uint32_t>> who; // by "login person"
    for (const Use& use : fleet.uses) {
        who[std::string{fleet.texts.text(use.windows_user)} + " " +
            std::string{fleet.texts.text(use.person)}]
            .insert(use.who);
    }
    const auto only = [&who](const std::string& key) {
        EXPECT_EQ(who[key].size(), 1U) << key;
        return who[key].empty() ? 0 : *who[key].begin();
    };
    const std::uint32_t maria = only(mruiz + " Mar\u00eda Jos\u00e9 Ruiz Morales");
    EXPECT_NE(maria, 0U);
    EXPECT_EQ(only(mruiz + " maria jose ruiz"), maria);
    EXPECT_EQ(only(mruiz + " Mar\u00eda Jos\u00e9 Ruiz"), maria);
    EXPECT_NE(only("CONSEJERIA\\otra Mar\u00eda Jos\u00e9 Ruiz"), maria);
    const std::set<std::uint32_t> anas{only("CONTOSO\\u Ana"), only("CONTOSO\\u Ana Bel\u00e9n"),
                                       only("CONTOSO\\u Ana Mar\u00eda")};
    EXPECT_EQ(anas.size(), 3U);
    EXPECT_EQ(only("CONTOSO\\u "), 0U);
}

} // namespace
} // namespace inventario
