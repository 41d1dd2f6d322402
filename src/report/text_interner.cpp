#include "report/text_interner.h"

#include <cstring>
#include <functional>
#include <utility>

namespace inventario {

namespace {

constexpr std::size_t k_block_size = 256 * 1024;
constexpr std::size_t k_first_slots = 1024;

std::uint32_t hash_of(std::string_view text)
{
    const std::size_t full = std::hash<std::string_view>{}(text);
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

} // namespace

std::size_t TextInterner::slot_of(std::string_view text, std::uint32_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& entry = slots_[slot];
        if (entry.id_plus_one == 0 ||
            (entry.hash == hash && texts_[entry.id_plus_one - 1] == text)) {
            return slot;
        }
    }
}

std::optional<std::uint32_t> TextInterner::find(std::string_view text) const
{
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::uint32_t entry = slots_[slot_of(text, hash_of(text))].id_plus_one;
    return entry == 0 ? std::nullopt : std::optional<std::uint32_t>{entry - 1};
}

std::pair<std::uint32_t, bool> TextInterner::add(std::string_view text)
{
    // At most half the slots in use keeps the probes short.
    if ((texts_.size() + 1) * 2 > slots_.size()) {
        grow();
    }
    const std::uint32_t hash = hash_of(text);
    const std::size_t slot = slot_of(text, hash);
    if (slots_[slot].id_plus_one != 0) {
        return {slots_[slot].id_plus_one - 1, false};
    }
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(store(text));
    slots_[slot] = {id + 1, hash};
    return {id, true};
}

std::vector<std::uint32_t> TextInterner::keep(const std::vector<bool>& marked)
{
    TextInterner kept;
    std::vector<std::uint32_t> new_ids(texts_.size(), k_dropped_text);
    for (std::uint32_t id = 0; id < texts_.size(); ++id) {
        if (id < marked.size() && marked[id]) {
            new_ids[id] = kept.intern(texts_[id]);
        }
    }
    *this = std::move(kept);
    return new_ids;
}

std::string_view TextInterner::store(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    if (text.size() > k_block_size / 4) {
        // A long text gets a block of its own, so that it wastes no part of a shared one.
        long_texts_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        bytes_ += text.size();
        std::memcpy(long_texts_.back().get(), text.data(), text.size());
        return {long_texts_.back().get(), text.size()};
    }
    if (blocks_.empty() || k_block_size - block_used_ < text.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(k_block_size));
        bytes_ += k_block_size;
        block_used_ = 0;
    }
    char* place = blocks_.back().get() + block_used_;
    std::memcpy(place, text.data(), text.size());
    block_used_ += text.size();
    return {place, text.size()};
}

void TextInterner::grow()
{
    const std::size_t size = slots_.empty() ? k_first_slots : slots_.size() * 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size, Slot{0, 0}));
    const std::size_t mask = size - 1;
    for (const Slot& entry : old) {
        if (entry.id_plus_one != 0) {
            std::size_t slot = entry.hash & mask;
            while (slots_[slot].id_plus_one != 0) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = entry;
        }
    }
}

} // namespace inventario
