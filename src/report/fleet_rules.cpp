// Placeholder until the rules' own implementation is merged: enough for the pass to link.
#include "report/fleet_rules.h"

#include "inventory/capacity.h"

namespace inventario {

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
    return "";
}

std::optional<ChangeKind> classify_change(std::string_view field, std::string_view old_value,
                                          std::string_view new_value, std::string_view,
                                          std::string_view)
{
    const auto before = capacity_bytes(old_value).value_or(-1);
    const auto after = capacity_bytes(new_value).value_or(-1);
    if (field == "total_memory") {
        return after < before ? ChangeKind::memory_down : ChangeKind::memory_up;
    }
    if (field == "total_disk") {
        return after < before   ? ChangeKind::disk_removed
               : after > before ? ChangeKind::disk_added
                                : ChangeKind::disk_replaced;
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
    std::string folded;
    for (const char c : name) {
        if (c == ' ' || c == '\t') {
            if (!folded.empty() && folded.back() != ' ') {
                folded += ' ';
            }
        } else {
            folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    if (!folded.empty() && folded.back() == ' ') {
        folded.pop_back();
    }
    return folded;
}

std::string_view manufacturer_group(std::string_view manufacturer)
{
    return manufacturer;
}

std::vector<Rename> find_renames(std::span<const MachineFacts>)
{
    return {};
}

std::vector<Duplicate> find_duplicates(std::span<const MachineFacts>)
{
    return {};
}

} // namespace inventario
