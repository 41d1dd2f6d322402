/*
 * Stores each distinct text once and gives it a dense 32-bit id in the order of first add. An
 * open-addressing table maps texts to ids by linear probing; it is a power of two in size and at
 * most half full. Each slot keeps id plus one, with zero meaning empty, and the text's hash. Text
 * bytes are packed into shared blocks, or into an allocation of their own when the text is longer
 * than a quarter of a block. keep drops unmarked texts, compacts the storage and rebuilds the
 * table, returning a map from old ids to new ones.
 */
#include "report/text_interner.h"

#include <cstring>
#include <functional>
#include <utility>

namespace inventario {

namespace {

// Texts longer than a quarter of this size, 65536 bytes, are stored apart from the blocks.
constexpr std::size_t k_block_size = 256 * 1024;
constexpr std::size_t k_first_slots = 1024;

std::uint32_t hash_of(std::string_view text)
{
    const std::size_t full = std::hash<std::string_view>{}(text);
    // With a 64-bit size_t, this folds the high half into the low half so that both affect the 32
    // bits that are kept.
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

} // namespace

std::size_t TextInterner::slot_of(std::string_view text, std::uint32_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    // The table is never more than half full, so the probe always reaches an empty slot. It
    // returns either the slot that holds an equal text or the first empty slot, where that text
    // would go. Comparing the stored hash first lets most mismatches skip the string comparison.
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
        // For example, with 1024 slots the 512th text fits (512 * 2 = 1024), while the 513th needs
        // 1026 and doubles the table to 2048 first.
        grow();
    }
    const std::uint32_t hash = hash_of(text);
    const std::size_t slot = slot_of(text, hash);
    // A duplicate returns the existing id with false and stores nothing.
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
    std::vector<std::uint32_t> new_ids(texts_.size(), k_dropped_text);
    // Each text's hash from its slot: none is hashed again.
    std::vector<std::uint32_t> hashes(texts_.size());
    for (const Slot& entry : slots_) {
        if (entry.id_plus_one != 0) {
            hashes[entry.id_plus_one - 1] = entry.hash;
        }
    }
    // The kept texts move down their blocks, in order, in place: packed by the rule that stored
    // them, each lands at or before where it was, past every text moved before it, so that no
    // second copy is made.
    std::vector<std::string_view> kept;
    std::vector<std::uint32_t> kept_hashes;
    std::vector<std::unique_ptr<char[]>> kept_long;
    std::size_t next_long = 0;
    std::size_t block = 0;
    std::size_t used = 0;
    bool any_short = false;
    bytes_ = 0;
    for (std::uint32_t id = 0; id < texts_.size(); ++id) {
        std::string_view text = texts_[id];
        // A marks vector shorter than texts_ drops every text past its end.
        const bool keeping = id < marked.size() && marked[id];
        if (text.size() > k_block_size / 4) {
            // long_texts_ holds the long texts in the order they were added, so next_long walks it
            // in step with the ids. Owners that are not moved into kept_long are freed when
            // long_texts_ is replaced below.
            std::unique_ptr<char[]>& owner = long_texts_[next_long++];
            if (keeping) {
                bytes_ += text.size();
                kept_long.push_back(std::move(owner));
            }
        } else if (keeping && !text.empty()) {
            // This uses the same rule as store: a text that does not fit in the rest of the block
            // starts the next one.
            if (k_block_size - used < text.size()) {
                ++block;
                used = 0;
            }
            char* place = blocks_[block].get() + used;
            if (place != text.data()) {
                // memmove is used because the source and the destination may overlap within a
                // block.
                std::memmove(place, text.data(), text.size());
            }
            text = {place, text.size()};
            used += text.size();
            any_short = true;
        }
        if (keeping) {
            new_ids[id] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(text);
            kept_hashes.push_back(hashes[id]);
        }
    }
    blocks_.resize(any_short ? block + 1 : 0);
    bytes_ += blocks_.size() * k_block_size;
    block_used_ = any_short ? used : 0;
    long_texts_ = std::move(kept_long);
    texts_ = std::move(kept);

    std::size_t size = k_first_slots;
    // For example, 1500 kept texts need 3000 > 2048, so the table gets 4096 slots.
    while (texts_.size() * 2 > size) {
        size *= 2;
    }
    slots_.assign(size, Slot{0, 0});
    for (std::uint32_t id = 0; id < texts_.size(); ++id) {
        std::size_t slot = kept_hashes[id] & (size - 1);
        while (slots_[slot].id_plus_one != 0) {
            slot = (slot + 1) & (size - 1);
        }
        slots_[slot] = {id + 1, kept_hashes[id]};
    }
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
    // When the text does not fit, the rest of the current block is left unused and a fresh block
    // starts.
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
    // Doubling keeps the size a power of two. Entries move with their stored hashes and ids, so no
    // text is hashed again and every id stays the same.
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
