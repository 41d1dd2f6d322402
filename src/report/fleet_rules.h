#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The report's judgements about the fleet, pure: what kind of change a field's new value is,
// which spellings name one person or one manufacturer, and which machine names probably are one
// PC under two names. No serial number is among the stored facts, so the last two are guesses
// that err towards keeping names apart.

namespace inventario {

enum class ChangeKind {
    memory_down,
    memory_up,
    disk_removed,
    disk_added,
    disk_replaced,
    cpu,
    model,
    windows_user,
};

// The key the page and the CSV use for the kind ("memoria-baja", "disco-quitado", ...).
std::string_view change_kind_key(ChangeKind kind);

// The kind of a change of the column field from old_value to new_value; the lists are the
// memories_sizes (for total_memory) or sizes_string (for total_disk) texts of both runs, unused
// for the other fields. Memory compares the totals as byte counts, a text that is not a figure
// counting below every figure (so a total that becomes unreadable is a drop to look at) and equal
// counts as a rise. Disks compare the lists as multisets of figures: fewer disks, the rest
// unchanged, is a removal; more, the old ones kept, an addition; anything else a replacement.
// nullopt for a column that is none of total_memory, total_disk, cpu_name, computersystem_model
// and computersystem_username.
std::optional<ChangeKind> classify_change(std::string_view field, std::string_view old_value,
                                          std::string_view new_value, std::string_view old_list,
                                          std::string_view new_list);

// The person's name as compared for counting people: ASCII and Latin-1 / Latin Extended-A
// letters in lower case without their accents ("Ñ" is "n", "ß" "ss", "Æ" "ae"), combining
// accents dropped, each run of white space one space, none at the ends; ill-formed UTF-8 becomes
// U+FFFD first. "  José   GARCÍA " and "jose garcia" fold alike.
std::string fold_person_name(std::string_view name);

// The one spelling that counts for a manufacturer's known spellings ("Hewlett-Packard" and "HP"
// are "HP"; the table is in fleet_rules.cpp), compared without regard to ASCII letter case and
// white space at the ends; any other text is itself without that white space.
std::string_view manufacturer_group(std::string_view manufacturer);

// The empty text's id among the interned texts of MachineFacts.
inline constexpr std::uint32_t k_empty_text = 0;

// What the rename and duplicate rules know of one machine name: interned text ids (equal texts,
// equal ids) of its first run's and its latest run's facts, and the times of those runs in
// seconds.
struct MachineFacts {
    std::uint32_t manufacturer, model, cpu, modules, disks, windows_user;
    std::uint32_t last_manufacturer, last_model, last_cpu, last_modules, last_disks,
        last_windows_user;
    std::int64_t first_run, last_run;
};

struct Rename {
    std::size_t old_machine, new_machine; // indexes into the facts
    std::int64_t gap_days;                // whole days from the old's last to the new's first run
};

struct Duplicate {
    std::size_t a, b; // indexes into the facts, a < b
};

// Runs every two to four weeks leave up to about 28 days between a PC's last run under its old
// name and its first under the new one; a longer silence is shown as silence, not as a rename.
inline constexpr std::int64_t k_rename_max_gap_days = 30;

// Probable renames: the old name's latest run comes before the new name's first run, at most
// k_rename_max_gap_days later, with the same six facts (manufacturer, model, CPU, memory modules,
// disks, Windows user; none of them empty). A name with two or more candidates on either side is
// left unmatched. Ordered by old_machine.
std::vector<Rename> find_renames(std::span<const MachineFacts> machines);

// Possible duplicates (a cloned image, or one PC under two names): two names whose periods
// [first_run, last_run] overlap with the same six facts of their latest runs, none empty. A name
// that overlaps two or more others with those facts (one model with a common account, not one
// PC) is left out. Ordered by a.
std::vector<Duplicate> find_duplicates(std::span<const MachineFacts> machines);

} // namespace inventario
