/*
 * Converts byte counts to figures like "465 GB" and back, and summarizes a query's value lines
 * into a list of figures and a total. format_capacity divides by 1024 while the number is above
 * 1024; capacity_bytes inverts that to the smallest byte count with the same figure.
 * summarize_capacities adds the values in WideSum, a 128-bit sum, so the total saturates only
 * once, at the end.
 */
#include "inventory/capacity.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "base/whole_number.h"

namespace inventario {

namespace {

// The exact sum in 128-bit two's complement, so that the saturated total depends only on the
// values and not on where a running sum would have crossed a limit.
class WideSum {
public:
    void add(std::int64_t value)
    {
        const std::uint64_t before = low_;
        low_ += static_cast<std::uint64_t>(value);
        // The carry adds 1 when the low word wrapped, and a negative value adds its sign extension
        // -1 to the high word: 0 plus -1 gives a low word of all ones and a high word of -1.
        high_ += (low_ < before ? 1 : 0) + (value < 0 ? -1 : 0);
    }

    std::int64_t saturated() const
    {
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // The sum fits in 64 bits when the high word is just the sign extension of the low word's
        // top bit.
        if ((high_ == 0 && low_ <= max) || (high_ == -1 && low_ > max)) {
            return static_cast<std::int64_t>(low_);
        }
        return high_ < 0 ? std::numeric_limits<std::int64_t>::min()
                         : std::numeric_limits<std::int64_t>::max();
    }

private:
    std::uint64_t low_ = 0;
    std::int64_t high_ = 0;
};

} // namespace

std::string format_capacity(std::int64_t bytes)
{
    std::size_t unit = 0;
    std::int64_t number = bytes;
    // Truncating division: 1536 bytes gives "1 KB", 1024 bytes stays "1024 B", and negative counts
    // stay in bytes.
    while (number > 1024 && unit < capacity_units.size() - 1) {
        number /= 1024;
        ++unit;
    }
    std::string figure = std::to_string(number);
    figure += ' ';
    figure += capacity_units[unit];
    return figure;
}

std::optional<std::int64_t> capacity_bytes(std::string_view figure)
{
    const std::size_t space = figure.find(' ');
    // A leading plus sign is refused, since format_capacity never writes one.
    if (space == std::string_view::npos || space == 0 || figure[0] == '+') {
        return std::nullopt;
    }
    const std::optional<std::int64_t> number = parse_whole_number(figure.substr(0, space));
    std::size_t unit = 0;
    while (unit < capacity_units.size() && figure.substr(space + 1) != capacity_units[unit]) {
        ++unit;
    }
    if (!number || unit == capacity_units.size() || (*number < 0 && unit > 0)) {
        return std::nullopt;
    }
    // format_capacity moves to the next unit only above 1024 of the smaller one, so "1 MB" is
    // at least 1025 KB.
    std::int64_t base = 1;
    std::int64_t count = *number;
    if (count == 1 && unit > 0) {
        count = 1025;
        --unit;
    }
    for (std::size_t i = 0; i < unit; ++i) {
        base *= 1024;
    }
    // Checked before multiplying: "9000000 PB" exceeds the 64-bit range and gives nullopt.
    if (count > std::numeric_limits<std::int64_t>::max() / base) {
        return std::nullopt;
    }
    return count * base;
}

std::expected<CapacitySummary, Stop> summarize_capacities(const ValueLines& lines, LineWriter& out)
{
    CapacitySummary summary;
    WideSum total;
    for (const std::string_view line : lines) {
        if (line.empty()) {
            continue;
        }
        const std::optional<std::int64_t> value = parse_whole_number(line);
        if (!value) {
            if (auto written = out.write_line(
                    std::string("No se puede convertir ").append(line).append(" en un entero."));
                !written) {
                return std::unexpected(std::move(written.error()));
            }
            continue;
        }
        if (!summary.list_text.empty()) {
            summary.list_text += ", ";
        }
        summary.list_text += format_capacity(*value);
        total.add(*value);
    }
    summary.total_text = format_capacity(total.saturated());
    return summary;
}

} // namespace inventario
