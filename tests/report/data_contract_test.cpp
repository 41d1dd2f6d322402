/*
 * Checks that the data contract's tables agree with one another and with what append_data_contract
 * writes. machine_data_keys gathers every machine key the data carries, and the first test
 * requires each machine column to name one of them. Change keys and change kinds must be unique
 * and labelled. The written contract must contain a set of expected JSON fragments.
 */
#include "report/data_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace inventario {
namespace {

// The keys of the machines' columns in the data.
std::set<std::string_view> machine_data_keys()
{
    // The fixed keys join the text columns' keys, and a text column adds its bytes_key only when
    // it has one.
    std::set<std::string_view> keys{k_brand_key, k_first_run_key, k_last_run_key, k_runs_key};
    for (const RunTextColumn& text : k_run_text_columns) {
        keys.insert(text.key);
        if (!text.bytes_key.empty()) {
            keys.insert(text.bytes_key);
        }
    }
    return keys;
}

TEST(DataContract, EveryColumnTheViewsAndExportsNameIsAColumnOfTheData)
{
    const std::set<std::string_view> machines = machine_data_keys();
    for (const MachineColumn& column : k_machine_columns) {
        SCOPED_TRACE(column.csv_heading);
        // data_key picks the key a machine column reads, and it must be one the data carries;
        // every machine column also needs a CSV format.
        EXPECT_TRUE(machines.contains(data_key(column)));
        EXPECT_FALSE(csv_format(column.value).empty());
    }
    std::set<std::string_view> changes;
    for (const ChangeColumn& column : k_change_columns) {
        SCOPED_TRACE(column.key);
        // insert reports false for a key already seen, which catches duplicate change keys.
        EXPECT_TRUE(changes.insert(column.key).second) << "a key twice";
        // A change column has a CSV heading exactly when it has a CSV format: a column is either
        // exported with both or left out of the CSV entirely.
        EXPECT_EQ(column.csv_heading.empty(), csv_format(column.value).empty());
    }
    for (const ChangeViewColumn& column : k_change_view_columns) {
        SCOPED_TRACE(column.key);
        // The variation is the one column the page works out, from the two byte counts.
        EXPECT_TRUE(changes.contains(column.key) || column.key == "variacion");
        EXPECT_FALSE(column.title.empty());
    }
}

TEST(DataContract, EachChangeKindOnceWithItsLabel)
{
    std::set<std::string_view> keys;
    for (const ChangeKindRow& row : k_change_kinds) {
        SCOPED_TRACE(change_kind_key(row.kind));
        EXPECT_FALSE(change_kind_key(row.kind).empty());
        EXPECT_FALSE(row.label.empty());
        EXPECT_TRUE(keys.insert(change_kind_key(row.kind)).second);
    }
    // Since every key is unique, this ties the table's length to windows_user's value plus one.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(ChangeKind::windows_user) + 1);
    // The losses: less memory, or a disk that is not the same disk.
    std::set<std::string_view> losses;
    for (const ChangeKindRow& row : k_change_kinds) {
        if (row.loss) {
            losses.insert(change_kind_key(row.kind));
        }
    }
    // Only these two kinds count as a loss; any other kind flagged loss, or either of these
    // unflagged, fails.
    EXPECT_EQ(losses, (std::set<std::string_view>{"memoria-baja", "disco-cambiado"}));
}

TEST(DataContract, WrittenAsOneObjectThatNamesEveryTableFigureAndUnit)
{
    std::string out;
    append_data_contract(out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), '{');
    EXPECT_EQ(out.back(), '}');
    // Fragments are matched as substrings, so other members and the order of the objects around
    // them do not matter, while each fragment's own member order and spelling must match exactly.
    for (
        const std::string_view part :
        {R"j("tablas":{"equipos":{"nombre":"texto",)j", R"j("memoriaBytes":"bytes")j",
         R"j("usos":{"equipo":"equipo",)j",
         R"j("semanas":{"lunes":"fecha","ejecuciones":"cifra"})j",
         R"j("renombres":{"anterior":"equipo","nuevo":"equipo","dias":"cifra","otroUsuario":"sino"})j",
         R"j("duplicados":{"grupo":"cifra","equipo":"equipo"})j",
         R"j({"clave":"memoria-baja","rotulo":"Memoria: baja","baja":true})j",
         R"j("resumen":{"equipos":"cifra",)j", R"j("unidades":["B","KB","MB","GB","TB","PB"])j",
         R"j({"titulo":"Memoria total (GB)","clave":"memoriaBytes","formato":"gb"})j",
         R"j("campos":{"total_memory":"Memoria",)j"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part << " not in " << out;
    }
}

} // namespace
} // namespace inventario
