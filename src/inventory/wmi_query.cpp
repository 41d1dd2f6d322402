#include "inventory/wmi_query.h"

#include <string>
#include <vector>

#include "inventory/process.h"
#include "inventory/program_lookup.h"

namespace inventario {

namespace {

// Keeps the output up to the end of its first value line and only counts the rest, which has to
// stay within the bound all the same.
class FirstValueLineText final : public OutputSink {
public:
    std::span<char> next_buffer() override
    {
        if (complete_) {
            return discarded_.next_buffer();
        }
        text_.resize(total_ + k_read_chunk);
        return {text_.data() + total_, k_read_chunk};
    }

    std::expected<void, Failure> received(std::size_t count) override
    {
        const std::size_t kept = total_;
        total_ += count;
        if (total_ > k_captured_output_limit) {
            return std::unexpected(output_limit_failure(k_captured_output_limit));
        }
        if (complete_) {
            return {};
        }
        text_.resize(kept + count);
        if (const auto end = first_line_end_.find(text_)) {
            text_.resize(*end);
            text_.shrink_to_fit();
            complete_ = true;
        }
        return {};
    }

    // What was kept; only once the capture has ended.
    const std::string& text()
    {
        if (!complete_) {
            text_.resize(total_); // drop the room left for a read that found the end
        }
        return text_;
    }

private:
    std::string text_;
    std::size_t total_ = 0; // bytes the stream carried so far
    FirstValueLineEnd first_line_end_;
    DiscardedOutput discarded_;
    bool complete_ = false;
};

} // namespace

WmicProgram find_wmic()
{
    return find_program("wmic");
}

std::expected<ValueLines, Stop>
query_wmi_property(const WmicProgram& wmic, std::string_view class_name, std::string_view property,
                   std::span<const std::string_view> withheld, KeptLines kept)
{
    std::string stop_message = "Error al obtener el ";
    stop_message.append(property).append(" de ").append(class_name);

    if (!wmic) {
        return std::unexpected(Stop{std::move(stop_message), wmic.error()});
    }
    const std::vector<std::string> arguments{std::string(class_name), "get", std::string(property)};
    const auto lines_of = [&](auto& standard_output) -> std::expected<ValueLines, Stop> {
        // wmic's standard error and exit status say nothing that the value lines do not.
        DiscardedOutput standard_error;
        const auto status =
            run_child(*wmic, "wmic", arguments, withheld, standard_output, standard_error);
        if (!status) {
            return std::unexpected(Stop{std::move(stop_message), status.error()});
        }
        return value_lines(standard_output.text());
    };
    if (kept == KeptLines::first) {
        FirstValueLineText standard_output;
        return lines_of(standard_output);
    }
    BoundedText standard_output{k_captured_output_limit};
    return lines_of(standard_output);
}

} // namespace inventario
