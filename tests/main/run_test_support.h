// What the run tests share: a console that records what the run does with it, and the fake
// wmic's answers for the eight queries.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "main/console.h"
#include "test_environment.h"

namespace inventario::testing {

// Records every call in order: "out: <line>" (each line of a write of several), "err: <line>",
// "read", "skip". From the write numbered fail_at_write on (counting from 0), writes fail as a
// closed stream would.
class RecordingConsole final : public LineConsole {
public:
    std::vector<std::string> events;
    std::size_t fail_at_write = SIZE_MAX;
    std::expected<std::string, Failure> typed_line = std::string("José Peña\r\n");
    std::expected<void, Failure> skipped = {};

    std::expected<void, Stop> write_line(std::string_view line) override
    {
        return record("out: ", line);
    }
    std::expected<void, Stop> write_lines(std::span<const std::string_view> lines) override
    {
        return record("out: ", lines);
    }
    std::expected<void, Stop> write_error_line(std::string_view line) override
    {
        return record("err: ", line);
    }
    std::expected<std::string, Failure> read_line() override
    {
        events.emplace_back("read");
        return typed_line;
    }
    std::expected<void, Failure> skip_line() override
    {
        events.emplace_back("skip");
        return skipped;
    }

    static Stop write_failure()
    {
        return Stop{"console closed", Failure{FailureKind::os_error, 32, "Broken pipe"}};
    }

    // The calls that wrote, each of any number of lines.
    std::size_t writes() const { return writes_; }

private:
    std::expected<void, Stop> record(std::string_view stream, std::string_view line)
    {
        return record(stream, std::span(&line, 1));
    }
    std::expected<void, Stop> record(std::string_view stream,
                                     std::span<const std::string_view> lines)
    {
        if (writes_ == fail_at_write) {
            return std::unexpected(write_failure());
        }
        ++writes_;
        for (std::string_view line : lines) {
            events.push_back(std::string(stream).append(line));
        }
        return {};
    }

    std::size_t writes_ = 0;
};

// The answers of a small desktop, one disk size and one chip capacity that are not numbers.
inline void write_desktop_answers(const TempFolder& control)
{
    const std::pair<const char*, const char*> answers[] = {
        {"computersystem.model", "Model\r\nOptiPlex 7090  \r\n"},
        {"computersystem.name", "Name\r\nPC-0042\r\n"},
        {"computersystem.manufacturer", "Manufacturer\r\nDell Inc.\r\n"},
        {"computersystem.systemtype", "SystemType\r\nx64-based PC\r\n"},
        {"computersystem.username", "UserName\r\nCORP\\jpena\r\n"},
        {"cpu.name", "Name\r\nIntel(R) Core(TM) i7-10700\r\n"},
        {"diskdrive.size", "Size\r\n512105932800\r\nunknown\r\n"},
        {"memorychip.capacity", "Capacity\r\n8589934592\r\nbad\r\n8589934592\r\n"},
    };
    for (const auto& [stem, out] : answers) {
        control.write(std::string(stem) + ".out", out);
    }
}

// The lines that the desktop's answers make the run write before the name prompt.
inline const std::vector<std::string> k_desktop_messages{
    "out: No se puede convertir unknown en un entero.",
    "out: No se puede convertir bad en un entero.",
};

} // namespace inventario::testing
