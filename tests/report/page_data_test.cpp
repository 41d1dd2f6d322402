/*
 * Writes the report page for the hand-made fleet and reads its embedded data back the way the
 * page's script does. page_data writes the page with write_page and checks the fixed text before
 * and after the data. It then parses the data with JsonReader and records where the data ends.
 * unpacked decodes packed number columns, by_value decodes columns of indices into a small list of
 * values, and PageData::texts turns text ids into the strings of the "textos" dictionary. The
 * tests compare the head, summary, machines, uses, changes, weeks, renames and duplicates with
 * hand_fleet's contents, and check an empty fleet separately.
 */
#include "report/page_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hand_fleet.h"
#include "report/packed_column.h"
#include "report/report_page.h"
#include "test_environment.h"

namespace inventario {
namespace {

// A JSON value as the page's script reads it; numbers keep their text.
struct Json {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    std::string text; // a number's digits, a string's value, "true" or "false"
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json& operator[](const std::string& key) const
    {
        // A failed lookup returns this never-destroyed null value, so chained lookups such as
        // data["a"]["b"] keep running after the failure is recorded.
        static const Json missing;
        const auto found = members.find(key);
        EXPECT_NE(found, members.end()) << "no member " << key;
        return found == members.end() ? missing : found->second;
    }
    std::int64_t number() const
    {
        EXPECT_EQ(kind, Kind::number) << text;
        // Only whole numbers are expected; a value of the wrong kind records a failure and gives
        // 0.
        return kind == Kind::number ? std::stoll(text) : 0;
    }
};

// Reads one JSON value from the text at `at` (strings with every escape, \u surrogate pairs
// included); nullopt at the first byte that is not JSON.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_{text} {}
    std::size_t at() const { return at_; }

    // The first byte picks the kind. No whitespace is skipped anywhere, so the data must be
    // written without spaces between tokens, and a space makes value() fail at that byte.
    std::optional<Json> value()
    {
        Json v;
        if (take('{')) {
            v.kind = Json::Kind::object;
            while (!take('}')) {
                // Every member but the first must be preceded by a comma; emplace keeps the first
                // value of a repeated key.
                if (!v.members.empty() && !take(',')) {
                    return std::nullopt;
                }
                auto key = string();
                if (!key || !take(':')) {
                    return std::nullopt;
                }
                auto member = value();
                if (!member) {
                    return std::nullopt;
                }
                v.members.emplace(std::move(*key), std::move(*member));
            }
        } else if (take('[')) {
            v.kind = Json::Kind::array;
            while (!take(']')) {
                if (!v.items.empty() && !take(',')) {
                    return std::nullopt;
                }
                auto item = value();
                if (!item) {
                    return std::nullopt;
                }
                v.items.push_back(std::move(*item));
            }
        } else if (at_ < text_.size() && text_[at_] == '"') {
            auto s = string();
            if (!s) {
                return std::nullopt;
            }
            v.kind = Json::Kind::string;
            v.text = std::move(*s);
        } else if (word("null")) {
            v.kind = Json::Kind::null;
        } else if (word("true") || word("false")) {
            v.kind = Json::Kind::boolean;
        } else {
            const std::size_t start = at_;
            // Any run of these characters is taken as a number's text; its form is checked only
            // when number() parses it.
            while (at_ < text_.size() && std::string_view{"-0123456789.eE+"}.contains(text_[at_])) {
                ++at_;
            }
            if (at_ == start) {
                return std::nullopt;
            }
            v.kind = Json::Kind::number;
            v.text = text_.substr(start, at_ - start);
        }
        return v;
    }

private:
    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w)
    {
        if (text_.substr(at_).starts_with(w)) {
            at_ += w.size();
            return true;
        }
        return false;
    }
    std::optional<unsigned> hex4()
    {
        // This check makes sure four bytes remain before any of them is read; A to F are lowered,
        // so "00E9" and "00e9" both give 233.
        if (text_.size() - at_ < 4) {
            return std::nullopt;
        }
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const auto digit = std::string_view{"0123456789abcdef"}.find(
                static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
            if (digit == std::string_view::npos) {
                return std::nullopt;
            }
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        return unit;
    }
    static void append_utf8(std::string& out, char32_t c)
    {
        // Encodes one code point as one to four UTF-8 bytes; for example 0xE9 becomes 0xC3 0xA9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::optional<std::string> string()
    {
        if (!take('"')) {
            return std::nullopt;
        }
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_++];
            // JSON forbids raw control bytes inside a string.
            if (static_cast<unsigned char>(c) < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ == text_.size()) {
                return std::nullopt;
            }
            const char e = text_[at_++];
            // Each escape letter is paired by position with the byte it stands for.
            const std::string_view escapes = "\"\\/bfnrt";
            const std::string_view meant = "\"\\/\b\f\n\r\t";
            if (const auto k = escapes.find(e); k != std::string_view::npos) {
                out += meant[k];
                continue;
            }
            if (e != 'u') {
                return std::nullopt;
            }
            auto unit = hex4();
            if (!unit) {
                return std::nullopt;
            }
            char32_t code = *unit;
            if (code >= 0xD800 && code < 0xDC00) {
                if (!word("\\u")) {
                    return std::nullopt;
                }
                auto low = hex4();
                if (!low || *low < 0xDC00 || *low >= 0xE000) {
                    return std::nullopt;
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            }
            append_utf8(out, code);
        }
        if (!take('"')) {
            return std::nullopt;
        }
        return out;
    }

    // The text is only viewed, so it must outlive the reader.
    std::string_view text_;
    // After value() returns, this points just past the value, which page_data uses to find where
    // the data ends.
    std::size_t at_ = 0;
};

// A packed column read back as the page's Datos module reads it (packed_column.h).
std::vector<std::int64_t> unpacked(const Json& column)
{
    // Each digit's index in k_packed_digits holds six bits. The low five are added to the value
    // lowest group first, and 32 means more digits follow. The finished value is zigzag-folded, so
    // an even n means n/2 and an odd n means -(n+1)/2, and these differences are summed from 0.
    // For example, the indices 40 then 1 fold to 8 + (1 << 5) = 40, giving a difference of 20; a
    // lone index 3 gives -2.
    EXPECT_EQ(column.kind, Json::Kind::string);
    std::vector<std::int64_t> values;
    std::int64_t previous = 0;
    std::uint64_t folded = 0;
    int shift = 0;
    for (const char c : column.text) {
        const std::size_t digit = k_packed_digits.find(c);
        EXPECT_NE(digit, std::string_view::npos) << c;
        folded |= std::uint64_t{digit & 31} << shift;
        shift += 5;
        if (digit >= 32) {
            continue;
        }
        const auto difference = (folded & 1) != 0 ? -static_cast<std::int64_t>((folded + 1) / 2)
                                                  : static_cast<std::int64_t>(folded / 2);
        previous += difference;
        values.push_back(previous);
        folded = 0;
        shift = 0;
    }
    // A nonzero shift means the last digit still carried the continuation bit.
    EXPECT_EQ(shift, 0) << "a packed column ends inside a value";
    return values;
}

// A column of few distinct values read back, each row's value as its JSON text.
std::vector<std::string> by_value(const Json& column)
{
    // "indices" is a packed column with one index per row into "valores"; a null value is shown as
    // "null" and any other value as its text.
    std::vector<std::string> rows;
    for (const std::int64_t index : unpacked(column["indices"])) {
        const auto& values = column["valores"].items;
        EXPECT_LT(static_cast<std::size_t>(index), values.size());
        const Json& v = values.at(static_cast<std::size_t>(index));
        rows.push_back(v.kind == Json::Kind::null ? "null" : v.text);
    }
    return rows;
}

// The page's data as the page's script reads it, and what surrounds it.
struct PageData {
    std::string page;
    Json data;
    // start and end are byte offsets in the page of the first byte of the data and the byte just
    // past it.
    std::size_t start = 0;
    std::size_t end = 0;

    // A column of text indexes as the texts they stand for.
    std::vector<std::string> texts(const Json& column) const
    {
        // Each unpacked id is a position in "textos", the page's dictionary of texts.
        std::vector<std::string> out;
        for (const std::int64_t id : unpacked(column)) {
            const auto& dictionary = data["textos"].items;
            EXPECT_LT(static_cast<std::size_t>(id), dictionary.size());
            out.push_back(dictionary.at(static_cast<std::size_t>(id)).text);
        }
        return out;
    }
};

PageData page_data(const testing::TempFolder& folder, const Fleet& fleet)
{
    PageData read;
    read.page = testing::written(folder, "inventario.html", [&fleet](BufferedFile& file) {
        // The label and key are the hand fleet's moment, and 90 is the number of days without
        // reporting that the head echoes back.
        return write_page(file, fleet, {"2026-03-10 12:00:00", testing::k_hand_now}, 90);
    });
    EXPECT_TRUE(read.page.starts_with(report_page::k_before_data));
    EXPECT_TRUE(read.page.ends_with(report_page::k_after_data));
    // The data starts right after the fixed prefix; the check on the next lines leaves only the
    // fixed suffix after the value, so the data is a single JSON value with no trailing bytes.
    read.start = report_page::k_before_data.size();
    JsonReader reader{std::string_view{read.page}.substr(read.start)};
    auto data = reader.value();
    EXPECT_TRUE(data.has_value()) << "the data stops being JSON at byte " << reader.at();
    // An empty Json stands in when parsing fails, so later lookups record failures instead of
    // crashing.
    read.data = data.value_or(Json{});
    read.end = read.start + reader.at();
    EXPECT_EQ(read.end + report_page::k_after_data.size(), read.page.size());
    return read;
}

// k_no_numbers is the decoding of an empty packed column.
const std::vector<std::int64_t> k_no_numbers;
// page_date's seconds of the hand fleet's dates, and the zero date's mark below every date.
constexpr std::int64_t k_zero_date = -200'000'000'000'000;

TEST(PageData, TheHeadTheTextsAndTheSummary)
{
    const testing::TempFolder folder;
    const Fleet fleet = testing::hand_fleet();
    const PageData read = page_data(folder, fleet);
    const Json& data = read.data;
    EXPECT_EQ(data["version"].number(), 3);
    EXPECT_EQ(data["generado"].text, "2026-03-10 12:00:00");
    // 1773144000 is k_hand_now as Unix seconds, with the date key read as UTC.
    EXPECT_EQ(data["ahora"].number(), 1773144000);
    EXPECT_EQ(data["diasSinReportar"].number(), 90);
    EXPECT_EQ(data["contrato"].kind, Json::Kind::object);
    // Every kept text once, in the order of its id.
    const auto& texts = data["textos"].items;
    // The dictionary has exactly the fleet's interned texts, starting with the empty text at id 0.
    ASSERT_EQ(texts.size(), fleet.texts.size());
    for (std::uint32_t id = 0; id < texts.size(); ++id) {
        EXPECT_EQ(texts[id].text, fleet.texts.text(id)) << "text " << id;
    }
    // "</script>" in a value cannot end the block the data sits in.
    EXPECT_EQ(std::string_view{read.page}.substr(read.start, read.end - read.start).find("</"),
              std::string_view::npos);
    const Json& summary = data["resumen"];
    EXPECT_EQ(summary["equipos"].number(), 3);
    EXPECT_EQ(summary["estimados"].number(), 2); // one rename
    EXPECT_EQ(summary["ejecuciones"].number(), 7);
    EXPECT_EQ(summary["personas"].number(), 2);
    // The zero first run of PC-VIEJO becomes k_zero_date, not 0 or null.
    EXPECT_EQ(summary["primera"].number(), k_zero_date);
    // 1772443800 is the fleet's last_run as seconds.
    EXPECT_EQ(summary["ultima"].number(), 1772443800);
}

TEST(PageData, TheMachinesInTheOrderOfTheData)
{
    const testing::TempFolder folder;
    const PageData read = page_data(folder, testing::hand_fleet());
    const Json& machines = read.data["equipos"];
    using Texts = std::vector<std::string>;
    using Numbers = std::vector<std::int64_t>;
    const std::vector<std::pair<std::string, Texts>> texts = {
        {"nombre", {"PC-RECEPCIÓN", "=PC-A;1", "PC-VIEJO"}},
        {"fabricante", {"HP", "Dell Inc.", "HP"}},
        {"modelo", {"EliteDesk 800 G6 </script>", "OptiPlex 7090", "EliteDesk 800 G6 </script>"}},
        {"cpu",
         {"Intel(R) Core(TM) i5-10500", "Intel(R) Core(TM) i7", "Intel(R) Core(TM) i5-10500"}},
        {"memoria", {"16 GB", "8 GB", "4 GB"}},
        {"modulos", {"8 GB, 8 GB", "8 GB", "4 GB"}},
        {"disco", {"476 GB", "desconocido", "1 TB"}},
        {"discos", {"476 GB", "", "1 TB"}},
        {"usuario", {"CONTOSO\\ana", "CONTOSO\\luis", ""}},
        {"persona", {"Ana Núñez", "Luis \"Lucho\"", ""}},
        {"marca", {"HP", "Dell Inc.", "HP"}},
    };
    for (const auto& [key, expected] : texts) {
        SCOPED_TRACE(key);
        EXPECT_EQ(read.texts(machines[key]), expected);
    }
    // Byte counts use powers of 1024: 16 GB is 16 × 1073741824 = 17179869184.
    EXPECT_EQ(by_value(machines["memoriaBytes"]),
              (Texts{"17179869184", "8589934592", "4294967296"}));
    // "1 TB" stands for the smallest count written so: 1025 GiB (1024 GiB are "1024 GB").
    EXPECT_EQ(by_value(machines["discoBytes"]), (Texts{"511101108224", "null", "1100585369600"}));
    // Date keys become seconds; PC-VIEJO's last run at midnight is 1767571200, and PC-RECEPCIÓN's
    // first run, eight hours later on that same day, is 1767600000.
    EXPECT_EQ(unpacked(machines["primera"]), (Numbers{1767600000, 1771236900, k_zero_date}));
    EXPECT_EQ(unpacked(machines["ultima"]), (Numbers{1772443800, 1771844400, 1767571200}));
    EXPECT_EQ(unpacked(machines["ejecuciones"]), (Numbers{3, 2, 2}));
}

TEST(PageData, TheUsesTheChangesAndTheRulesTables)
{
    const testing::TempFolder folder;
    const PageData read = page_data(folder, testing::hand_fleet());
    using Texts = std::vector<std::string>;
    using Numbers = std::vector<std::int64_t>;
    const Json& uses = read.data["usos"];
    EXPECT_EQ(unpacked(uses["equipo"]), (Numbers{0, 1, 2}));
    EXPECT_EQ(read.texts(uses["usuario"]), (Texts{"CONTOSO\\ana", "CONTOSO\\luis", ""}));
    EXPECT_EQ(read.texts(uses["persona"]), (Texts{"Ana Núñez", "Luis \"Lucho\"", ""}));
    EXPECT_EQ(unpacked(uses["primera"]), (Numbers{1767600000, 1771236900, k_zero_date}));
    EXPECT_EQ(unpacked(uses["ultima"]), (Numbers{1772443800, 1771844400, 1767571200}));
    EXPECT_EQ(unpacked(uses["ejecuciones"]), (Numbers{3, 2, 2}));
    // The use without a name gets 0, and the named ones get their person numbers.
    EXPECT_EQ(unpacked(uses["quien"]), (Numbers{1, 2, 0}));

    const Json& changes = read.data["cambios"];
    EXPECT_EQ(unpacked(changes["equipo"]), (Numbers{0, 1}));
    // Each ChangeKind is written as both a field name and a type key; memory_up becomes
    // "total_memory" and "memoria-alta".
    EXPECT_EQ(by_value(changes["campo"]), (Texts{"total_memory", "cpu_name"}));
    EXPECT_EQ(by_value(changes["tipo"]), (Texts{"memoria-alta", "cpu"}));
    EXPECT_EQ(read.texts(changes["antes"]), (Texts{"8 GB", "Intel(R) Core(TM) i5"}));
    EXPECT_EQ(read.texts(changes["despues"]), (Texts{"16 GB", "+Intel; i9"}));
    // Byte counts for a capacity only.
    EXPECT_EQ(by_value(changes["antesBytes"]), (Texts{"8589934592", "null"}));
    EXPECT_EQ(by_value(changes["despuesBytes"]), (Texts{"17179869184", "null"}));
    EXPECT_EQ(read.texts(changes["antesLista"]), (Texts{"8 GB", ""}));
    EXPECT_EQ(read.texts(changes["despuesLista"]), (Texts{"8 GB, 8 GB", ""}));
    EXPECT_EQ(unpacked(changes["fechaAntes"]), (Numbers{1770019200, 1771236900}));
    EXPECT_EQ(unpacked(changes["fechaDespues"]), (Numbers{1772443800, 1771578000}));
    // The second change no longer holds, so its flag is 0.
    EXPECT_EQ(unpacked(changes["vigente"]), (Numbers{1, 0}));

    EXPECT_EQ(unpacked(read.data["semanas"]["lunes"]), (Numbers{1767571200, 1771200000}));
    EXPECT_EQ(unpacked(read.data["semanas"]["ejecuciones"]), (Numbers{3, 4}));
    // The rename links use 2 to use 0 after zero days, and other_user becomes 1.
    EXPECT_EQ(unpacked(read.data["renombres"]["anterior"]), (Numbers{2}));
    EXPECT_EQ(unpacked(read.data["renombres"]["nuevo"]), (Numbers{0}));
    EXPECT_EQ(unpacked(read.data["renombres"]["dias"]), (Numbers{0}));
    EXPECT_EQ(unpacked(read.data["renombres"]["otroUsuario"]), (Numbers{1}));
    // One row per member of a group.
    EXPECT_EQ(unpacked(read.data["duplicados"]["grupo"]), (Numbers{0, 0, 0}));
    EXPECT_EQ(unpacked(read.data["duplicados"]["equipo"]), (Numbers{0, 1, 2}));
}

TEST(PageData, AFleetWithoutRunsHasEmptyTablesAndNoDates)
{
    const testing::TempFolder folder;
    const PageData read = page_data(folder, Fleet{});
    EXPECT_EQ(unpacked(read.data["equipos"]["nombre"]), k_no_numbers);
    EXPECT_EQ(unpacked(read.data["cambios"]["equipo"]), k_no_numbers);
    EXPECT_EQ(read.data["resumen"]["equipos"].number(), 0);
    // With no runs at all, the summary's dates are null instead of the zero-date mark.
    EXPECT_EQ(read.data["resumen"]["primera"].kind, Json::Kind::null);
    EXPECT_EQ(read.data["resumen"]["ultima"].kind, Json::Kind::null);
}

} // namespace
} // namespace inventario
