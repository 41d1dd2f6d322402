#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace inventario {

// Each distinct text once, named by a small id (0, 1, 2... in order of first appearance), so that
// a fleet's repeated manufacturers, models and figures cost four bytes a use. The texts live in
// large blocks, where they stay until keep() drops some: a text's view stays valid until then.
class TextInterner {
public:
    // The id of the text, and whether this call added it.
    std::pair<std::uint32_t, bool> add(std::string_view text);
    std::uint32_t intern(std::string_view text) { return add(text).first; }

    // The id of a text added before, if it was.
    std::optional<std::uint32_t> find(std::string_view text) const;

    std::string_view text(std::uint32_t id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

    // About the bytes that the texts take: their blocks, their ids and table slots.
    std::size_t weight() const { return bytes_ + texts_.size() * k_text_overhead; }

    // Keeps only the texts whose ids are marked, in their order, and frees the others' bytes;
    // each old id's new id, k_dropped_text for a dropped one. The kept texts move within the
    // interner's own blocks: every earlier view of a text dangles.
    std::vector<std::uint32_t> keep(const std::vector<bool>& marked);
    static constexpr std::uint32_t k_dropped_text = UINT32_MAX;

private:
    static constexpr std::size_t k_text_overhead = 32;

    std::string_view store(std::string_view text);
    void grow();
    std::size_t slot_of(std::string_view text, std::uint32_t hash) const;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> long_texts_;
    std::size_t block_used_ = 0;
    std::size_t bytes_ = 0;
    std::vector<std::string_view> texts_;
    // The hash beside the id, so that a probe reads one place until the hashes agree.
    struct Slot {
        std::uint32_t id_plus_one; // 0 for a free slot
        std::uint32_t hash;
    };
    std::vector<Slot> slots_;
};

} // namespace inventario
