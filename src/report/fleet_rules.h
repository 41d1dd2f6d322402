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

// A person's name typed under a Windows login, folded (fold_person_name).
struct TypedName {
    std::uint32_t login; // the login's interned text id
    std::string_view folded;
};

// For each typed name, the index of the name that stands for its person. Under one login, a name
// whose words are the first words of longer names ("maria jose ruiz" of "maria jose ruiz
// morales") is the person of the one longest name they lead to, a name that begins no other;
// when they lead to two or more ("ana" of "ana belen" and of "ana maria") it stays a person of
// its own, as does every name that begins none. Equal names under one login stand for the same
// index; an empty name stands for itself. Names under different logins are never joined.
std::vector<std::size_t> same_people(std::span<const TypedName> names);

// The one spelling that counts for a manufacturer's known spellings ("Hewlett-Packard" and "HP"
// are "HP"; the table is in fleet_rules.cpp), compared without regard to ASCII letter case and
// white space at the ends; any other text is itself without that white space.
std::string_view manufacturer_group(std::string_view manufacturer);

// The empty text's id among the interned texts of MachineFacts.
inline constexpr std::uint32_t k_empty_text = 0;

// The six facts that the rename and duplicate rules compare of one run, as interned text ids
// (equal texts, equal ids).
struct IdentityFacts {
    std::uint32_t manufacturer = k_empty_text;
    std::uint32_t model = k_empty_text;
    std::uint32_t cpu = k_empty_text;
    std::uint32_t modules = k_empty_text; // the memory modules' sizes
    std::uint32_t disks = k_empty_text;   // the disks' sizes
    std::uint32_t windows_user = k_empty_text;

    auto operator<=>(const IdentityFacts&) const = default;
};

// What the rename and duplicate rules know of one machine name: the facts of its first run and
// of its latest run, and the times of those runs in seconds.
struct MachineFacts {
    IdentityFacts first, last;
    std::int64_t first_run, last_run;
};

// A rename whose Windows user stayed, or one where the user changed with the name (the PC handed
// over and renamed at once), judged on the other five facts alone.
enum class RenameKind : std::uint8_t { same_user, other_user };

struct Rename {
    std::size_t old_machine, new_machine; // indexes into the facts
    std::int64_t gap_days;                // whole days from the old's last to the new's first run
    RenameKind kind;
};

// Names that report at the same time with the same six facts: two (a cloned image, or one PC
// under two names) or more (a room of identical PCs on one account, or one common image).
struct DuplicateGroup {
    std::vector<std::size_t> machines; // indexes into the facts, ascending
};

// Runs every two to four weeks leave up to about 28 days between a PC's last run under its old
// name and its first under the new one; a longer silence is shown as silence, not as a rename.
inline constexpr std::int64_t k_rename_max_gap_days = 30;

// Probable renames: the old name's latest run comes before the new name's first run, at most
// k_rename_max_gap_days later, with the same six facts (manufacturer, model, CPU, memory modules,
// disks, Windows user; none of them empty), or else with the same five facts but the Windows
// user (RenameKind::other_user; the users differ). A name with two or more candidates on either
// side, by the facts compared, is left unmatched. Ordered by old_machine.
std::vector<Rename> find_renames(std::span<const MachineFacts> machines);

// Possible duplicates and groups of identical PCs: names whose periods [first_run, last_run]
// overlap, directly or through others, with the same six facts of their latest runs, none empty.
// Each group holds every name so linked; two names form a pair, more a group. Ordered by each
// group's first machine.
std::vector<DuplicateGroup> find_duplicates(std::span<const MachineFacts> machines);

} // namespace inventario
