#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The page's packed columns of whole numbers: one JSON string of the differences between
// consecutive values (the first from 0), each folded to a natural number (0, -1, 1, -2 ... as 0,
// 1, 2, 3 ...) and written in groups of five bits, lowest first, each group one character of
// k_packed_digits; a character of the alphabet's upper half has another group after it. Dates a
// few days apart, ascending text indexes and small counts take one to four characters instead of
// up to eleven digits and a comma, and none of the characters needs escaping in JSON or in a
// script block. The page's Datos module reads them back.

namespace inventario {

inline constexpr std::string_view k_packed_digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Appends one difference.
void append_packed(std::string& out, std::int64_t difference);

// The packed string of a column, value by value.
class PackedColumn {
public:
    explicit PackedColumn(std::string& out) : out_{out} {}
    void add(std::int64_t value)
    {
        append_packed(out_, value - previous_);
        previous_ = value;
    }

private:
    std::string& out_;
    std::int64_t previous_ = 0;
};

} // namespace inventario
