#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace inventario {

// What a column of the changes holds.
enum class ChangeValue : std::uint8_t {
    machine, // the machine (its latest name in the CSV)
    field,   // the field (its label in the CSV)
    kind,
    before,
    after,
    before_bytes, // a capacity's byte counts (page only)
    after_bytes,
    before_list, // the list that explains a capacity's change (page only)
    after_list,
    before_run,
    after_run,
    still_holds,
};

// One column of the changes, written once for the page's data, the CSV of changes and the page's
// export of it: its key in the data and the CSV's heading (empty where it is not in the CSV).
struct ChangeColumn {
    std::string_view key;
    ChangeValue value;
    std::string_view csv_heading;
};

inline constexpr std::array<ChangeColumn, 12> k_change_columns{{
    {"equipo", ChangeValue::machine, "Nombre"},
    {"campo", ChangeValue::field, "Campo"},
    {"tipo", ChangeValue::kind, "Tipo"},
    {"antes", ChangeValue::before, "Antes"},
    {"despues", ChangeValue::after, "Después"},
    {"antesBytes", ChangeValue::before_bytes, ""},
    {"despuesBytes", ChangeValue::after_bytes, ""},
    {"antesLista", ChangeValue::before_list, ""},
    {"despuesLista", ChangeValue::after_list, ""},
    {"fechaAntes", ChangeValue::before_run, "Ejecución anterior"},
    {"fechaDespues", ChangeValue::after_run, "Ejecución posterior"},
    {"vigente", ChangeValue::still_holds, "Vigente"},
}};

// The columns of the page's table of changes, in its order, each a column of the data or (without
// a value) one the page works out: the variation of a capacity from its two byte counts.
struct ChangeViewColumn {
    std::string_view key;
    std::string_view title;
};
inline constexpr std::array<ChangeViewColumn, 10> k_change_view_columns{{
    {"equipo", "Equipo"},
    {"tipo", "Qué cambió"},
    {"antes", "Antes"},
    {"despues", "Después"},
    {"variacion", "Variación"},
    {"antesLista", "Módulos o discos antes"},
    {"despuesLista", "Módulos o discos después"},
    {"vigente", "Vigente"},
    {"fechaAntes", "Ejecución anterior"},
    {"fechaDespues", "Ejecución con el cambio"},
}};

} // namespace inventario
