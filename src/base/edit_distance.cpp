/*
 * Computes the optimal string alignment distance row by row, keeping only three rows of the table.
 */
#include "base/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace inventario {

std::size_t edit_distance(std::string_view a, std::string_view b)
{
    // Three rows of the table: a swap looks two rows back.
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // Deletion, insertion, or match/substitution, each taken from a neighbouring cell.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap of neighbours: "ab" to "ba" costs before[0] + 1 = 1 instead of two
            // substitutions.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // Rotates the rows so that the finished row becomes previous; for an empty a, previous
        // stays 0..b.size() and the result is b.size().
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace inventario
