#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inventario {

// The value lines of one query, in order. They are held as one text, each line followed by a line
// feed (no value line holds one), so a query of millions of short lines costs what its text costs.
class ValueLines {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        iterator() = default;
        std::string_view operator*() const { return rest_.substr(0, rest_.find('\n')); }
        iterator& operator++()
        {
            rest_.remove_prefix(rest_.find('\n') + 1);
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return rest_.data() == other.rest_.data(); }

    private:
        friend class ValueLines;
        explicit iterator(std::string_view rest) : rest_(rest) {}
        std::string_view rest_;
    };

    using const_iterator = iterator;

    ValueLines() = default;
    ValueLines(std::initializer_list<std::string_view> lines);
    explicit ValueLines(const std::vector<std::string>& lines);

    // Adds a line at the end; it must hold no line feed.
    void push_back(std::string_view line);
    void reserve(std::size_t bytes) { text_.reserve(bytes); }

    iterator begin() const { return iterator{text_}; }
    iterator end() const { return iterator{std::string_view(text_).substr(text_.size())}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    bool operator==(const ValueLines&) const = default;

private:
    std::string text_;
    std::size_t count_ = 0;
};

// The value lines of a wmic output: decoded (UTF-8, or UTF-16LE after an FF FE byte-order mark),
// cut at line feeds, one trailing carriage return removed, the header line dropped, each trimmed.
ValueLines value_lines(std::string_view captured_output);

// Finds, as the output arrives, where its first value line ends, so that what follows need not be
// kept; both encodings of value_lines are recognised.
class FirstValueLineEnd {
public:
    // The length of the output's start that holds the header line and the first value line, line
    // feed included, once output (all bytes so far) has reached it.
    std::optional<std::size_t> find(std::string_view output);

private:
    std::size_t scanned_ = 0;
    int line_feeds_ = 0;
};

} // namespace inventario
