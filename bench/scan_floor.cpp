// The floor of a report: one plain SELECT of the columns of devices that the report shows, in
// primary-key order, streamed with mysql_use_result and each row's bytes touched, with nothing
// else: no grouping, no page. What inventario-informe takes beyond this is its own cost.
//   scan_floor   with BENCH_HOST, BENCH_PORT, BENCH_USER, BENCH_PASSWORD, BENCH_DATABASE set
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <mysql.h>

namespace {

struct Closer {
    void operator()(MYSQL* connection) const { mysql_close(connection); }
};
struct Freer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

constexpr const char* k_query =
    "SELECT id, created_at, computersystem_name, computersystem_manufacturer, "
    "computersystem_model, cpu_name, total_memory, memories_sizes, total_disk, sizes_string, "
    "computersystem_username, user_name FROM devices ORDER BY id";

} // namespace

int main()
{
    const std::unique_ptr<MYSQL, Closer> connection{mysql_init(nullptr)};
    const auto port = static_cast<unsigned>(std::atoi(environment("BENCH_PORT")));
    if (!connection ||
        mysql_real_connect(connection.get(), environment("BENCH_HOST"), environment("BENCH_USER"),
                           environment("BENCH_PASSWORD"), environment("BENCH_DATABASE"), port,
                           nullptr, 0) == nullptr ||
        mysql_set_character_set(connection.get(), "utf8mb4") != 0 ||
        mysql_query(connection.get(), k_query) != 0) {
        std::fprintf(stderr, "scan_floor: %s\n", mysql_error(connection.get()));
        return 1;
    }
    const std::unique_ptr<MYSQL_RES, Freer> result{mysql_use_result(connection.get())};
    if (!result) {
        std::fprintf(stderr, "scan_floor: %s\n", mysql_error(connection.get()));
        return 1;
    }
    const unsigned columns = mysql_num_fields(result.get());
    unsigned long long rows = 0;
    unsigned long long bytes = 0;
    unsigned checksum = 0;
    while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        for (unsigned i = 0; i < columns; ++i) {
            bytes += lengths[i];
            if (lengths[i] > 0) {
                checksum += static_cast<unsigned char>(row[i][lengths[i] - 1]);
            }
        }
        ++rows;
    }
    if (mysql_errno(connection.get()) != 0) {
        std::fprintf(stderr, "scan_floor: %s\n", mysql_error(connection.get()));
        return 1;
    }
    std::printf("%llu rows, %llu bytes (%u)\n", rows, bytes, checksum);
    return 0;
}
