#pragma once

#include <cstdint>

// Days and weeks of times in seconds since 1970-01-01 00:00, one place for the length of a day.

namespace inventario {

inline constexpr std::int64_t k_seconds_per_day = 86400;

// The whole days from one time to another, a part of a day dropped (towards zero, as
// TIMESTAMPDIFF(DAY, ...) counts).
constexpr std::int64_t whole_days_between(std::int64_t from, std::int64_t to)
{
    return (to - from) / k_seconds_per_day;
}

// The day of a time, counted from 1970-01-01, a time before it in the day before (floor).
constexpr std::int64_t day_of(std::int64_t seconds)
{
    return seconds / k_seconds_per_day - (seconds % k_seconds_per_day != 0 && seconds < 0 ? 1 : 0);
}

// The Monday 00:00 of the week of a time.
constexpr std::int64_t monday_of(std::int64_t seconds)
{
    const std::int64_t day = day_of(seconds);
    // 1970-01-01 was a Thursday: three days after a Monday.
    return (day - (((day + 3) % 7) + 7) % 7) * k_seconds_per_day;
}

static_assert(monday_of(0) == -3 * k_seconds_per_day);
static_assert(monday_of(4 * k_seconds_per_day) == 4 * k_seconds_per_day);
static_assert(monday_of(-1) == -3 * k_seconds_per_day);
static_assert(day_of(-1) == -1 && day_of(k_seconds_per_day - 1) == 0);

} // namespace inventario
