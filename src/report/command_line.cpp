/*
 * Turns the report's command-line arguments into a ReportRequest and checks the output names.
 * parse_report_arguments reads the arguments once, left to right. It takes each option with its
 * value, either after "=" or as the next argument, takes one positional name for the page, and
 * treats the first "--" as the end of the options. Every refusal is a single line built by bad.
 * Once the loop ends, check_distinct_names compares the output names only as written.
 * check_distinct_outputs and check_output_kinds are separate entry points that ask the file
 * system: whether two names reach one file, and whether an existing name is a link or anything
 * other than a regular file.
 */
#include "report/command_line.h"

#include <utility>

#include "base/whole_number.h"
#include "report/replacement_file.h"

namespace inventario {

// The defaults and the bound named here (90 days, 1800 seconds, 604800 seconds) are
// k_default_stale_days, k_default_time_limit and k_max_time_limit, where 7 * 24 * 3600 = 604800,
// so a change to those constants has to be repeated in this text.
const std::string_view k_report_usage =
    "Uso: inventario-informe [--stale-days N] [--csv ARCHIVO] [--csv-cambios ARCHIVO]\n"
    "                          [--time-limit SEGUNDOS] [SALIDA]\n"
    "\n"
    "Lee el inventario de la base de datos y escribe una página HTML que se abre sin conexión\n"
    "en cualquier navegador: los equipos, sus cambios y los que dejaron de reportar.\n"
    "\n"
    "  SALIDA           el archivo de la página (por omisión inventario.html en la carpeta\n"
    "                   actual)\n"
    "  --stale-days N   días sin ejecuciones tras los que un equipo cuenta como sin reportar\n"
    "                   (por omisión 90)\n"
    "  --csv ARCHIVO    escribe además la tabla de equipos en ARCHIVO, en CSV (UTF-8, separado\n"
    "                   por punto y coma, como lo abre Excel)\n"
    "  --csv-cambios ARCHIVO\n"
    "                   escribe además los cambios de los equipos en ARCHIVO, en el mismo CSV\n"
    "  --time-limit SEGUNDOS\n"
    "                   tiempo máximo de todo el informe, desde la conexión hasta dejar los\n"
    "                   archivos en su sitio (por omisión 1800, media hora; hasta 604800); al\n"
    "                   superarlo el informe termina con error, detiene su consulta en el\n"
    "                   servidor y no deja ningún archivo a medias\n"
    "  --help           muestra esta ayuda\n"
    "\n"
    "La conexión es database_url en inventario-informe.ini, en la carpeta del programa, o la\n"
    "variable de entorno INVENTARIO_INFORME_DATABASE_URL, que tiene prioridad. Basta una cuenta\n"
    "con permiso SELECT sobre devices.\n";

namespace {

// Going through a u8string makes the path read the bytes as UTF-8; a std::string would be read in
// the system's narrow encoding, which on Windows is the ANSI code page.
std::filesystem::path path_of(std::string_view utf8)
{
    return std::filesystem::path{std::u8string{utf8.begin(), utf8.end()}};
}

// For example, bad("falta el valor de --csv") gives "falta el valor de --csv (inventario-informe
// --help muestra el uso)".
std::string bad(std::string_view reason)
{
    std::string line{reason};
    line += " (inventario-informe --help muestra el uso)";
    return line;
}

// The options that take a value.
bool takes_value(std::string_view name)
{
    // Every option other than --help takes a value, so any other name is unknown; the final branch
    // of set_option relies on this list holding exactly these four names.
    return name == "--stale-days" || name == "--csv" || name == "--csv-cambios" ||
           name == "--time-limit";
}

// Sets the option of that name, one that takes_value, to the value given on the command line.
std::expected<void, std::string> set_option(ReportRequest& request, std::string_view name,
                                            std::string_view value)
{
    // An empty value such as "--csv=" is refused here; the ternary then picks which of the two
    // optional paths receives the name.
    if (name == "--csv" || name == "--csv-cambios") {
        if (value.empty()) {
            return std::unexpected(
                bad("el nombre del archivo de " + std::string{name} + " está vacío"));
        }
        (name == "--csv" ? request.csv : request.changes_csv) = path_of(value);
        return {};
    }
    if (name == "--time-limit") {
        // A leading "+" is refused whatever parse_whole_number makes of it. Zero is refused as
        // well, so only digits in the range 1 to 604800 pass; "--time-limit=0" and
        // "--time-limit=+60" both fail.
        const std::optional<std::int64_t> seconds = parse_whole_number(value);
        if (!seconds || *seconds < 1 || *seconds > k_max_time_limit.count() ||
            value.starts_with("+")) {
            return std::unexpected(
                bad("--time-limit necesita un número entero de segundos entre 1 y " +
                    std::to_string(k_max_time_limit.count()) + ", no " + std::string{value}));
        }
        request.time_limit = std::chrono::seconds{*seconds};
        return {};
    }
    // Any other name reaching this point is --stale-days, since the other three options returned
    // above. Zero days is allowed, and "-5" fails the range check.
    const std::optional<std::int64_t> days = parse_whole_number(value);
    if (!days || *days < 0 || *days > k_max_stale_days || value.starts_with("+")) {
        return std::unexpected(bad("--stale-days necesita un número entero de días entre 0 y " +
                                   std::to_string(k_max_stale_days) + ", no " +
                                   std::string{value}));
    }
    request.stale_days = *days;
    return {};
}

// Refuses two outputs of the same name as written; check_distinct_outputs later compares the
// files themselves.
std::expected<void, std::string> check_distinct_names(const ReportRequest& request)
{
    // lexically_normal makes "./inventario.html" equal to the default "inventario.html". Names
    // that differ in case, or that reach one file through a link, pass this check and are left to
    // check_distinct_outputs.
    if (request.csv && request.csv->lexically_normal() == request.output.lexically_normal()) {
        return std::unexpected(bad("el CSV y la página no pueden ser el mismo archivo"));
    }
    // The changes CSV is compared with both other outputs; the case of the CSV against the page
    // was already refused above.
    if (request.changes_csv &&
        (request.changes_csv->lexically_normal() == request.output.lexically_normal() ||
         (request.csv &&
          request.changes_csv->lexically_normal() == request.csv->lexically_normal()))) {
        return std::unexpected(bad("cada archivo de salida tiene que ser distinto"));
    }
    return {};
}

} // namespace

std::expected<ReportRequest, std::string>
parse_report_arguments(std::span<const std::string> arguments)
{
    ReportRequest request;
    bool options_ended = false;
    // The page name is held apart from the request, so the default "inventario.html" is replaced
    // only when a name is given, and a second name can be detected.
    std::optional<std::filesystem::path> output;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Only the first "--" ends the options; after it, even "--" or "-x" is taken as the page
        // name.
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        // A lone "-" is an ordinary file name here, not a stream, and an empty argument also
        // reaches this branch, where it is refused.
        if (options_ended || !argument.starts_with("-") || argument == "-") {
            if (output) {
                return std::unexpected(bad("sobra el argumento " + std::string{argument} +
                                           ": se escribe una sola página"));
            }
            if (argument.empty()) {
                return std::unexpected(bad("el nombre de la página está vacío"));
            }
            output = path_of(argument);
            continue;
        }
        // --help only sets the flag and the loop goes on, so an unknown option after it still
        // fails the whole line.
        if (argument == "--help" || argument == "-h") {
            request.help = true;
            continue;
        }
        // The name is the text before the first "=". With no "=", find gives npos and substr takes
        // the whole argument. So "--csv=a=b.csv" names the file "a=b.csv", and "--help=x" is
        // refused as an unknown option.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (!takes_value(name)) {
            return std::unexpected(bad("opción desconocida: " + std::string{name}));
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken even when it starts with "-", so "--csv --help" writes
            // the CSV to a file named "--help". Advancing i keeps that argument from being read
            // again.
            value = arguments[++i];
        } else {
            return std::unexpected(bad("falta el valor de " + std::string{name}));
        }
        if (auto set = set_option(request, name, value); !set) {
            return std::unexpected(std::move(set.error()));
        }
    }
    if (output) {
        request.output = *output;
    }
    // The comparison runs on every request, including one that only asks for help.
    if (auto distinct = check_distinct_names(request); !distinct) {
        return std::unexpected(std::move(distinct.error()));
    }
    return request;
}

namespace {

// Two names of one file: the same file when both exist (a hard link, a symbolic link); else, as
// the file system will resolve them once created, the same folder (by its identity, through any
// link or mount) and the same last name in it (by the file system's comparison).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // When equivalent cannot answer (for example, a name that does not exist yet), the error leads
    // to the comparisons below instead of a result.
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error) {
        return same;
    }
    const auto folder = [](const std::filesystem::path& path) {
        // A bare name such as "a.csv" gets the folder ".", so "a.csv" and "./a.csv" share a folder
        // and a last name.
        return path.has_parent_path() ? path.parent_path() : std::filesystem::path{"."};
    };
    const std::filesystem::path name_a = a.filename();
    const std::filesystem::path name_b = b.filename();
    // An empty last name (a path ending in a separator), ".", or ".." names a folder rather than
    // an entry in one, so such names go to the full-name comparison below.
    const bool plain_names = !name_a.empty() && name_a != "." && name_a != ".." &&
                             !name_b.empty() && name_b != "." && name_b != "..";
    std::error_code folder_error;
    const bool same_folder = std::filesystem::equivalent(folder(a), folder(b), folder_error);
    // The folders are compared by identity, and that is trusted only when it succeeded for both;
    // then same_file_name decides between the last names.
    if (plain_names && !folder_error) {
        return same_folder && same_file_name(name_a, name_b);
    }
    // A folder that is not there (the writing will say so), or a name that is one: the full
    // names decide, as the file system compares names.
    const auto full = [](const std::filesystem::path& path) {
        std::error_code ignored;
        // weakly_canonical resolves, through links, the part of the name that exists. If either
        // step reports an error, the absolute name, normalized lexically, is compared instead.
        std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
        std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ignored);
        return ignored ? absolute.lexically_normal() : canonical;
    };
    return same_file_name(full(a), full(b));
}

// The line that refuses an output name that holds something the report does not replace.
std::optional<std::string> refused_output(const std::filesystem::path& path)
{
    // Absent and regular names pass, and so does a name whose kind cannot be found. Only an
    // existing link, or an entry of another kind, is refused.
    const auto kind = destination_kind(path);
    // A name that cannot be looked at is left to the writing, which names its failure.
    if (!kind || *kind == DestinationKind::absent || *kind == DestinationKind::regular) {
        return std::nullopt;
    }
    // The name goes into the message as its UTF-8 bytes, the same form path_of read it from.
    const std::u8string name = path.u8string();
    std::string line{name.begin(), name.end()};
    if (*kind == DestinationKind::symbolic_link) {
        line += " es un enlace simbólico: el informe no sigue enlaces ni los reemplaza; "
                "indique el archivo mismo";
    } else {
        line += " existe y no es un archivo normal (una carpeta, una tubería, un dispositivo): "
                "el informe no lo reemplaza";
    }
    return line;
}

} // namespace

// Checks the same pairs, with the same messages, as check_distinct_names, but through same_file,
// so a hard link, a symbolic link, or a spelling the file system treats as equal is also caught.
std::expected<void, std::string> check_distinct_outputs(const ReportRequest& request)
{
    if (request.csv && same_file(*request.csv, request.output)) {
        return std::unexpected(bad("el CSV y la página no pueden ser el mismo archivo"));
    }
    if (request.changes_csv && (same_file(*request.changes_csv, request.output) ||
                                (request.csv && same_file(*request.changes_csv, *request.csv)))) {
        return std::unexpected(bad("cada archivo de salida tiene que ser distinto"));
    }
    return {};
}

std::expected<void, std::string> check_output_kinds(const ReportRequest& request)
{
    // The page is checked first, then the CSV, then the changes CSV, and only the first refused
    // name is reported.
    for (const std::optional<std::filesystem::path>& path :
         {std::optional{request.output}, request.csv, request.changes_csv}) {
        if (path) {
            if (auto refused = refused_output(*path)) {
                return std::unexpected(std::move(*refused));
            }
        }
    }
    return {};
}

} // namespace inventario
