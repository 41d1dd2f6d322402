#include "report/fleet_rules.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/text.h"
#include "inventory/capacity.h"
#include "report/calendar.h"

namespace inventario {

namespace {

// One entry per code point from U+00C0 to U+017F: its letter in lower case without accents, '='
// for a character that is kept as it is (the multiplication and division signs), '*' for one
// that folds to more than one letter (k_multi_letter).
constexpr std::string_view k_latin_letters = "aaaaaa*ceeeeiiii"  // U+00C0
                                             "dnooooo=ouuuuy**"  // U+00D0
                                             "aaaaaa*ceeeeiiii"  // U+00E0
                                             "dnooooo=ouuuuy*y"  // U+00F0
                                             "aaaaaaccccccccdd"  // U+0100
                                             "ddeeeeeeeeeegggg"  // U+0110
                                             "gggghhhhiiiiiiii"  // U+0120
                                             "ii**jjkkklllllll"  // U+0130
                                             "lllnnnnnn*nnoooo"  // U+0140
                                             "oo**rrrrrrssssss"  // U+0150
                                             "ssttttttuuuuuuuu"  // U+0160
                                             "uuuuwwyyyzzzzzzs"; // U+0170
constexpr char32_t k_latin_first = 0xC0;

struct MultiLetter {
    char32_t code_point;
    std::string_view letters;
};
constexpr std::array k_multi_letter{
    MultiLetter{0xC6, "ae"},  MultiLetter{0xDE, "th"},  MultiLetter{0xDF, "ss"},
    MultiLetter{0xE6, "ae"},  MultiLetter{0xFE, "th"},  MultiLetter{0x132, "ij"},
    MultiLetter{0x133, "ij"}, MultiLetter{0x149, "'n"}, MultiLetter{0x152, "oe"},
    MultiLetter{0x153, "oe"},
};

constexpr bool every_multi_letter_listed()
{
    for (std::size_t i = 0; i < k_latin_letters.size(); ++i) {
        if (k_latin_letters[i] == '*' &&
            std::ranges::find(k_multi_letter, k_latin_first + i, &MultiLetter::code_point) ==
                k_multi_letter.end()) {
            return false;
        }
    }
    return true;
}
static_assert(k_latin_letters.size() == 0x180 - k_latin_first);
static_assert(every_multi_letter_listed());

constexpr char32_t k_combining_first = 0x300; // Combining Diacritical Marks
constexpr char32_t k_combining_last = 0x36F;

struct ManufacturerSpelling {
    std::string_view spelling;
    std::string_view group;
};

// The spellings that the firmware of common PC makers writes for one maker, and the one that
// counts. Hewlett Packard Enterprise ("HPE") is a separate company (servers) and stays apart.
constexpr std::array k_manufacturer_spellings{
    ManufacturerSpelling{"HP", "HP"},
    ManufacturerSpelling{"HP Inc.", "HP"},
    ManufacturerSpelling{"Hewlett-Packard", "HP"},
    ManufacturerSpelling{"Hewlett Packard", "HP"},
    ManufacturerSpelling{"Hewlett-Packard Company", "HP"},
    ManufacturerSpelling{"Lenovo", "Lenovo"},
    ManufacturerSpelling{"Dell", "Dell"},
    ManufacturerSpelling{"Dell Inc.", "Dell"},
    ManufacturerSpelling{"Dell Computer Corporation", "Dell"},
    ManufacturerSpelling{"ASUS", "ASUS"},
    ManufacturerSpelling{"ASUSTeK", "ASUS"},
    ManufacturerSpelling{"ASUSTeK COMPUTER INC.", "ASUS"},
    ManufacturerSpelling{"Acer", "Acer"},
    ManufacturerSpelling{"Acer Inc.", "Acer"},
    ManufacturerSpelling{"Microsoft", "Microsoft"},
    ManufacturerSpelling{"Microsoft Corporation", "Microsoft"},
    ManufacturerSpelling{"Toshiba", "Toshiba"},
    ManufacturerSpelling{"Toshiba Corporation", "Toshiba"},
    ManufacturerSpelling{"Fujitsu", "Fujitsu"},
    ManufacturerSpelling{"FUJITSU CLIENT COMPUTING LIMITED", "Fujitsu"},
    ManufacturerSpelling{"Samsung", "Samsung"},
    ManufacturerSpelling{"SAMSUNG ELECTRONICS CO., LTD.", "Samsung"},
    ManufacturerSpelling{"MSI", "MSI"},
    ManufacturerSpelling{"Micro-Star International Co., Ltd.", "MSI"},
    ManufacturerSpelling{"Gigabyte", "Gigabyte"},
    ManufacturerSpelling{"Gigabyte Technology Co., Ltd.", "Gigabyte"},
    ManufacturerSpelling{"Apple", "Apple"},
    ManufacturerSpelling{"Apple Inc.", "Apple"},
    ManufacturerSpelling{"Intel", "Intel"},
    ManufacturerSpelling{"Intel Corporation", "Intel"},
    ManufacturerSpelling{"VMware", "VMware"},
    ManufacturerSpelling{"VMware, Inc.", "VMware"},
};

// The figures of a list like "465 GB, 15 GB", sorted, so that two lists compare as multisets.
std::vector<std::string_view> sorted_figures(std::string_view list)
{
    std::vector<std::string_view> figures;
    while (!trim_white_space(list).empty()) {
        const std::size_t comma = list.find(',');
        figures.push_back(trim_white_space(list.substr(0, comma)));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    std::ranges::sort(figures);
    return figures;
}

ChangeKind classify_memory(std::string_view old_value, std::string_view new_value)
{
    // nullopt orders below every value, which is the order wanted for a text that is no figure.
    const std::optional<std::int64_t> old_bytes = capacity_bytes(trim_white_space(old_value));
    const std::optional<std::int64_t> new_bytes = capacity_bytes(trim_white_space(new_value));
    return new_bytes < old_bytes ? ChangeKind::memory_down : ChangeKind::memory_up;
}

ChangeKind classify_disks(std::string_view old_list, std::string_view new_list)
{
    const std::vector<std::string_view> old_figures = sorted_figures(old_list);
    const std::vector<std::string_view> new_figures = sorted_figures(new_list);
    if (new_figures.size() < old_figures.size() &&
        std::ranges::includes(old_figures, new_figures)) {
        return ChangeKind::disk_removed;
    }
    if (new_figures.size() > old_figures.size() &&
        std::ranges::includes(new_figures, old_figures)) {
        return ChangeKind::disk_added;
    }
    return ChangeKind::disk_replaced;
}

// The code point at the start of well-formed UTF-8 and its length in bytes.
std::pair<char32_t, std::size_t> next_code_point(std::string_view utf8)
{
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    return {code_point, length};
}

// The facts a rule compares: all six, or all but the Windows user (left empty).
IdentityFacts compared(IdentityFacts facts, bool with_user)
{
    if (!with_user) {
        facts.windows_user = k_empty_text;
    }
    return facts;
}

// Whether a fact that the rule compares is empty: an empty fact matches nothing.
bool has_empty_fact(const IdentityFacts& f, bool with_user)
{
    return f.manufacturer == k_empty_text || f.model == k_empty_text || f.cpu == k_empty_text ||
           f.modules == k_empty_text || f.disks == k_empty_text ||
           (with_user && f.windows_user == k_empty_text);
}

// One side of a machine for the rules: the facts compared and the time they hold at.
struct Entry {
    IdentityFacts key;
    std::int64_t time;
    std::size_t machine;

    auto operator<=>(const Entry&) const = default;
};

// The entries sorted by key, then time; machines with an empty fact compared have none.
template <typename Side>
std::vector<Entry> sorted_entries(std::span<const MachineFacts> machines, bool with_user, Side side)
{
    std::vector<Entry> entries;
    entries.reserve(machines.size());
    for (std::size_t i = 0; i < machines.size(); ++i) {
        auto [facts, time] = side(machines[i]);
        if (!has_empty_fact(facts, with_user)) {
            entries.push_back({compared(facts, with_user), time, i});
        }
    }
    std::ranges::sort(entries);
    return entries;
}

// The entries with this key and a time in [from, to).
std::span<const Entry> entries_between(std::span<const Entry> entries, const IdentityFacts& key,
                                       std::int64_t from, std::int64_t to)
{
    const auto first = std::ranges::partition_point(
        entries, [&](const Entry& e) { return std::tie(e.key, e.time) < std::tie(key, from); });
    const auto last = std::ranges::partition_point(first, entries.end(), [&](const Entry& e) {
        return std::tie(e.key, e.time) < std::tie(key, to);
    });
    return {first, last};
}

// The renames of one kind: an old name and a new one that are each other's only candidate by the
// facts compared.
void match_renames(std::span<const MachineFacts> machines, RenameKind kind,
                   std::vector<Rename>& renames)
{
    constexpr std::int64_t max_gap = k_rename_max_gap_days * k_seconds_per_day;
    const bool with_user = kind == RenameKind::same_user;
    const std::vector<Entry> olds = sorted_entries(machines, with_user, [](const MachineFacts& m) {
        return std::pair{m.last, m.last_run};
    });
    const std::vector<Entry> news = sorted_entries(machines, with_user, [](const MachineFacts& m) {
        return std::pair{m.first, m.first_run};
    });

    // How many old names could have become each new one; only a single one counts.
    std::vector<unsigned char> single_old(machines.size(), 0);
    for (const Entry& entry : news) {
        single_old[entry.machine] =
            entries_between(olds, entry.key, entry.time - max_gap, entry.time).size() == 1;
    }
    for (const Entry& entry : olds) {
        const std::span<const Entry> candidates =
            entries_between(news, entry.key, entry.time + 1, entry.time + max_gap + 1);
        if (candidates.size() != 1 || single_old[candidates[0].machine] == 0) {
            continue;
        }
        const std::size_t new_machine = candidates[0].machine;
        // A pair with the same user is the other kind's, found (or left out) there.
        if (!with_user &&
            machines[entry.machine].last.windows_user == machines[new_machine].first.windows_user) {
            continue;
        }
        renames.push_back(
            {entry.machine, new_machine, whole_days_between(entry.time, candidates[0].time), kind});
    }
}

} // namespace

std::string_view change_kind_key(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::memory_down:
        return "memoria-baja";
    case ChangeKind::memory_up:
        return "memoria-alta";
    case ChangeKind::disk_removed:
        return "disco-quitado";
    case ChangeKind::disk_added:
        return "disco-anadido";
    case ChangeKind::disk_replaced:
        return "disco-cambiado";
    case ChangeKind::cpu:
        return "cpu";
    case ChangeKind::model:
        return "modelo";
    case ChangeKind::windows_user:
        return "usuario";
    }
    return {};
}

std::optional<ChangeKind> classify_change(std::string_view field, std::string_view old_value,
                                          std::string_view new_value, std::string_view old_list,
                                          std::string_view new_list)
{
    if (field == "total_memory") {
        return classify_memory(old_value, new_value);
    }
    if (field == "total_disk") {
        return classify_disks(old_list, new_list);
    }
    if (field == "cpu_name") {
        return ChangeKind::cpu;
    }
    if (field == "computersystem_model") {
        return ChangeKind::model;
    }
    if (field == "computersystem_username") {
        return ChangeKind::windows_user;
    }
    return std::nullopt;
}

std::string fold_person_name(std::string_view name)
{
    // Repaired into a copy only when it needs repair; most names are well-formed.
    const std::string repaired = is_well_formed_utf8(name) ? std::string() : decode_utf8(name);
    const std::string_view text = repaired.empty() ? name : std::string_view(repaired);
    std::string folded;
    folded.reserve(text.size());
    bool space_pending = false;
    const auto append = [&](std::string_view letters) {
        if (space_pending && !folded.empty()) {
            folded += ' ';
        }
        space_pending = false;
        folded += letters;
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [code_point, length] = next_code_point(text.substr(pos));
        const std::string_view bytes = text.substr(pos, length);
        pos += length;
        if (is_white_space(code_point)) {
            space_pending = true;
        } else if (code_point >= 'A' && code_point <= 'Z') {
            const char lower = static_cast<char>(code_point - 'A' + 'a');
            append(std::string_view(&lower, 1));
        } else if (code_point >= k_combining_first && code_point <= k_combining_last) {
            // An accent written apart from its letter ("e" then U+0301) folds like "é".
        } else if (code_point >= k_latin_first &&
                   code_point < k_latin_first + k_latin_letters.size()) {
            const char letter = k_latin_letters[code_point - k_latin_first];
            if (letter == '=') {
                append(bytes);
            } else if (letter == '*') {
                append(std::ranges::find(k_multi_letter, code_point, &MultiLetter::code_point)
                           ->letters);
            } else {
                append(std::string_view(&letter, 1));
            }
        } else {
            append(bytes);
        }
    }
    return folded;
}

std::string_view manufacturer_group(std::string_view manufacturer)
{
    const std::string_view trimmed = trim_white_space(manufacturer);
    for (const ManufacturerSpelling& row : k_manufacturer_spellings) {
        if (equals_ignoring_ascii_case(trimmed, row.spelling)) {
            return row.group;
        }
    }
    return trimmed;
}

std::vector<Rename> find_renames(std::span<const MachineFacts> machines)
{
    // A name matched with the same user has that one candidate among the five facts too, so
    // the second kind never pairs it again: the two kinds are disjoint.
    std::vector<Rename> renames;
    match_renames(machines, RenameKind::same_user, renames);
    match_renames(machines, RenameKind::other_user, renames);
    std::ranges::sort(renames, {}, &Rename::old_machine);
    return renames;
}

std::vector<DuplicateGroup> find_duplicates(std::span<const MachineFacts> machines)
{
    // Sorted by key, then first run: the names of one key whose periods overlap, directly or
    // through others, are consecutive, and a group ends where the next period starts after
    // every period of the group has ended.
    const std::vector<Entry> entries = sorted_entries(machines, true, [](const MachineFacts& m) {
        return std::pair{m.last, std::min(m.first_run, m.last_run)};
    });
    std::vector<DuplicateGroup> groups;
    std::vector<std::size_t> members;
    std::int64_t group_end = 0;
    const auto close_group = [&]() {
        if (members.size() >= 2) {
            std::ranges::sort(members);
            groups.push_back({members});
        }
        members.clear();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (i > 0 && (e.key != entries[i - 1].key || e.time > group_end)) {
            close_group();
        }
        const MachineFacts& m = machines[e.machine];
        const std::int64_t end = std::max(m.first_run, m.last_run);
        group_end = members.empty() ? end : std::max(group_end, end);
        members.push_back(e.machine);
    }
    close_group();
    std::ranges::sort(groups, {}, [](const DuplicateGroup& g) { return g.machines.front(); });
    return groups;
}

std::vector<std::size_t> same_people(std::span<const TypedName> names)
{
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto key = [&names](std::size_t i) { return std::tie(names[i].login, names[i].folded); };
    std::ranges::sort(order, [&key](std::size_t a, std::size_t b) {
        return std::pair{key(a), a} < std::pair{key(b), b};
    });
    // Each distinct name once, by login then text: the names whose words begin with a name's
    // words ("name ...") follow it in one run.
    std::vector<std::size_t> distinct;
    std::vector<std::size_t> first_of(names.size());
    for (const std::size_t i : order) {
        if (distinct.empty() || key(distinct.back()) != key(i)) {
            distinct.push_back(i);
        }
        first_of[i] = distinct.back();
    }
    // The names whose words begin with a name's words ("name ...") sort in one run right after
    // it (folded names hold no other character below a space that could sort between): each
    // run's end, from a stack of the names whose run is still open.
    const auto begins = [&](std::size_t shorter, std::size_t longer) {
        const TypedName& a = names[distinct[shorter]];
        const TypedName& b = names[distinct[longer]];
        return a.login == b.login && b.folded.size() > a.folded.size() &&
               b.folded.starts_with(a.folded) && b.folded[a.folded.size()] == ' ';
    };
    std::vector<std::size_t> run_end(distinct.size(), distinct.size());
    std::vector<std::size_t> open;
    for (std::size_t d = 0; d < distinct.size(); ++d) {
        while (!open.empty() && !begins(open.back(), d)) {
            run_end[open.back()] = d;
            open.pop_back();
        }
        open.push_back(d);
    }
    // The names that begin no other: how many up to each position, and the latest of them.
    std::vector<std::size_t> longest_before(distinct.size() + 1, 0);
    std::vector<std::size_t> latest_longest(distinct.size(), 0);
    for (std::size_t d = 0; d < distinct.size(); ++d) {
        const bool longest = run_end[d] == d + 1;
        longest_before[d + 1] = longest_before[d] + (longest ? 1 : 0);
        latest_longest[d] = longest ? d : (d > 0 ? latest_longest[d - 1] : 0);
    }
    std::vector<std::size_t> person(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d) {
        const bool one_longer =
            longest_before[run_end[d]] - longest_before[d + 1] == 1 && run_end[d] > d + 1;
        person[d] = one_longer && !names[distinct[d]].folded.empty()
                        ? distinct[latest_longest[run_end[d] - 1]]
                        : distinct[d];
    }
    std::vector<std::size_t> result(names.size());
    for (std::size_t d = 0, i = 0; i < order.size(); ++i) {
        while (distinct[d] != first_of[order[i]]) {
            ++d;
        }
        result[order[i]] = person[d];
    }
    return result;
}

} // namespace inventario
