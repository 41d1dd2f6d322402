#include "inventory/process.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/os_error.h"
#include "base/text.h"
#include "base/unique_handle_windows.h"
#include "inventory/process_platform.h"
#include "inventory/windows_command_line.h"

namespace inventario {

namespace {

// A started child; it is waited for before the call returns, also when reading failed. Its
// handle's owner makes it one of a kind.
class ChildProcess {
public:
    ~ChildProcess()
    {
        if (process_) {
            WaitForSingleObject(process_.get(), INFINITE);
        }
    }

    void adopt(const PROCESS_INFORMATION& info)
    {
        process_.reset(info.hProcess);
        CloseHandle(info.hThread);
    }

    HANDLE handle() const { return process_.get(); }

    std::expected<int, Failure> wait()
    {
        unique_handle process = std::move(process_);
        if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
            return std::unexpected(last_os_failure());
        }
        DWORD status = 0;
        if (!GetExitCodeProcess(process.get(), &status)) {
            return std::unexpected(last_os_failure());
        }
        return static_cast<int>(status);
    }

private:
    unique_handle process_;
};

// One captured stream: the parent's overlapped end of the pipe and the read in flight on it.
class CaptureStream {
public:
    explicit CaptureStream(OutputSink& sink) : sink_(sink) {}
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;
    ~CaptureStream() { close(); }

    // Creates the pipe; the child's end comes back inheritable, ours is not.
    std::expected<unique_handle, Failure> open()
    {
        // Anonymous pipes cannot do overlapped reads, so the pipe is a named one. Process id and
        // this object's address keep the name apart from every other live capture; the first
        // instance flag makes a name that somebody else already holds fail instead of sharing.
        const std::wstring name = L"\\\\.\\pipe\\inventario-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(reinterpret_cast<std::uintptr_t>(this));
        pipe_.reset(CreateNamedPipeW(
            name.c_str(),
            PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
            static_cast<DWORD>(k_read_chunk), 0, nullptr));
        if (!pipe_) {
            return std::unexpected(last_os_failure());
        }
        event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event_) {
            return std::unexpected(last_os_failure());
        }
        overlapped_.hEvent = event_.get();
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        unique_handle child_end{CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (!child_end) {
            return std::unexpected(last_os_failure());
        }
        return child_end;
    }

    bool pending() const { return pending_; }
    HANDLE event() const { return event_.get(); }

    // Starts the next read straight into the sink's buffer.
    std::expected<void, Failure> start_read()
    {
        const std::span<char> buffer = sink_.next_buffer();
        if (!ReadFile(pipe_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                      &overlapped_)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) {
                if (error == ERROR_BROKEN_PIPE) {
                    return {}; // the child's end is closed: the stream is complete
                }
                return std::unexpected(os_failure(error));
            }
        }
        // A read that completed at once signals the event as well; it is collected in finish_read.
        pending_ = true;
        return {};
    }

    // Collects the read whose event is signalled and starts the next one.
    std::expected<void, Failure> finish_read()
    {
        DWORD got = 0;
        const BOOL ok = GetOverlappedResult(pipe_.get(), &overlapped_, &got, FALSE);
        pending_ = false;
        if (!ok) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                return {};
            }
            return std::unexpected(os_failure(error));
        }
        if (auto taken = sink_.received(got); !taken) {
            return taken;
        }
        return start_read();
    }

    // Once the child has ended: collects what its writes left in the pipe, then stops reading.
    // Whoever else holds the child's end (Wine starts its services from a child, and they inherit
    // its handles) would otherwise keep the stream from ever reaching its end.
    std::expected<void, Failure> finish_after_exit()
    {
        while (pending_) {
            if (WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0) {
                if (auto finished = finish_read(); !finished) {
                    return finished;
                }
                continue;
            }
            DWORD available = 0;
            if (PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr) &&
                available > 0) {
                WaitForSingleObject(event_.get(), INFINITE);
                continue;
            }
            return stop_reading();
        }
        return {};
    }

    // The kernel writes into the buffer and the OVERLAPPED until a read is cancelled and done.
    void close()
    {
        (void)stop_reading();
        pipe_.reset();
    }

private:
    // Cancels the read in flight, passing on what it had already received.
    std::expected<void, Failure> stop_reading()
    {
        if (!pending_) {
            return {};
        }
        CancelIoEx(pipe_.get(), &overlapped_);
        DWORD got = 0;
        const BOOL ok = GetOverlappedResult(pipe_.get(), &overlapped_, &got, TRUE);
        pending_ = false;
        if (ok && got > 0) {
            return sink_.received(got);
        }
        return {};
    }

    OutputSink& sink_;
    unique_handle pipe_;
    unique_handle event_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
};

// Serves whichever pipe has data until both reach their end or the child has ended and what it
// wrote has been collected.
std::expected<void, Failure> drain(CaptureStream& out, CaptureStream& err, HANDLE process)
{
    for (CaptureStream* stream : {&out, &err}) {
        if (auto started = stream->start_read(); !started) {
            return started;
        }
    }
    while (out.pending() || err.pending()) {
        HANDLE events[3];
        CaptureStream* owners[2];
        DWORD count = 0;
        for (CaptureStream* stream : {&out, &err}) {
            if (stream->pending()) {
                events[count] = stream->event();
                owners[count++] = stream;
            }
        }
        events[count] = process;
        const DWORD signalled = WaitForMultipleObjects(count + 1, events, FALSE, INFINITE);
        if (signalled == WAIT_OBJECT_0 + count) {
            for (CaptureStream* stream : {&out, &err}) {
                if (auto finished = stream->finish_after_exit(); !finished) {
                    return finished;
                }
            }
            break;
        }
        if (signalled >= WAIT_OBJECT_0 + count) {
            return std::unexpected(last_os_failure());
        }
        if (auto finished = owners[signalled - WAIT_OBJECT_0]->finish_read(); !finished) {
            return finished;
        }
    }
    return {};
}

// Whether a variable of this name is withheld; Windows' own lookup ignores case, so the
// comparison does as well.
bool is_withheld(std::wstring_view name, std::span<const std::string_view> withheld)
{
    return std::ranges::any_of(withheld, [&](std::string_view variable) {
        const std::u16string wide = to_utf16(variable);
        return CompareStringOrdinal(name.data(), static_cast<int>(name.size()),
                                    reinterpret_cast<const wchar_t*>(wide.data()),
                                    static_cast<int>(wide.size()), TRUE) == CSTR_EQUAL;
    });
}

// A variable's name: up to the first "=" after the first character, since the entries that keep
// each drive's current directory ("=C:=C:\dir") begin with one.
std::wstring_view variable_name(std::wstring_view entry)
{
    return entry.substr(0, entry.find(L'=', 1));
}

struct EnvironmentStringsDeleter {
    void operator()(wchar_t* strings) const { FreeEnvironmentStringsW(strings); }
};

// This program's environment without the withheld variables, as the block that
// CREATE_UNICODE_ENVIRONMENT takes: sorted by name without regard to case, as CreateProcessW
// requires of a block it is given.
std::expected<std::wstring, Failure>
child_environment_block(std::span<const std::string_view> withheld)
{
    const std::unique_ptr<wchar_t, EnvironmentStringsDeleter> strings{GetEnvironmentStringsW()};
    if (!strings) {
        return std::unexpected(last_os_failure());
    }
    std::vector<std::wstring_view> entries;
    std::size_t length = 0;
    for (const wchar_t* entry = strings.get(); *entry != L'\0';) {
        const std::wstring_view text{entry};
        entry += text.size() + 1;
        if (!is_withheld(variable_name(text), withheld)) {
            entries.push_back(text);
            length += text.size() + 1;
        }
    }
    std::ranges::stable_sort(entries, [](std::wstring_view a, std::wstring_view b) {
        const std::wstring_view a_name = variable_name(a);
        const std::wstring_view b_name = variable_name(b);
        return CompareStringOrdinal(a_name.data(), static_cast<int>(a_name.size()), b_name.data(),
                                    static_cast<int>(b_name.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    block.reserve(length + 2);
    for (const std::wstring_view entry : entries) {
        block.append(entry);
        block.push_back(L'\0');
    }
    // The block ends with an empty string; an empty block still needs both of its terminators.
    if (entries.empty()) {
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

} // namespace

struct ChildRun {
    ChildRun(OutputSink& standard_output, OutputSink& standard_error)
        : out{standard_output}, err{standard_error}
    {
    }
    // First, so that it is waited for after both pipes are closed.
    ChildProcess child;
    CaptureStream out;
    CaptureStream err;
    unique_handle null_device;
    unique_handle out_child_end;
    unique_handle err_child_end;
};

void ChildRunDeleter::operator()(ChildRun* run) const
{
    delete run;
}

std::expected<ChildRunPtr, Failure> open_child_streams(OutputSink& standard_output,
                                                       OutputSink& standard_error)
{
    ChildRunPtr run{new ChildRun{standard_output, standard_error}};
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    run->null_device.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
    if (!run->null_device) {
        return std::unexpected(last_os_failure());
    }
    auto out_child_end = run->out.open();
    if (!out_child_end) {
        return std::unexpected(out_child_end.error());
    }
    run->out_child_end = std::move(*out_child_end);
    auto err_child_end = run->err.open();
    if (!err_child_end) {
        return std::unexpected(err_child_end.error());
    }
    run->err_child_end = std::move(*err_child_end);
    return run;
}

std::expected<void, Failure> start_child(ChildRun& run, const std::filesystem::path& executable,
                                         std::string_view name,
                                         const std::vector<std::string>& arguments,
                                         std::span<const std::string_view> withheld)
{
    auto environment = child_environment_block(withheld);
    if (!environment) {
        return std::unexpected(environment.error());
    }
    std::u16string command_line = to_utf16(windows_command_line(name, arguments));
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = run.null_device.get();
    startup.hStdOutput = run.out_child_end.get();
    startup.hStdError = run.err_child_end.get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(executable.c_str(), reinterpret_cast<wchar_t*>(command_line.data()),
                        nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, environment->data(),
                        nullptr, &startup, &info)) {
        return std::unexpected(last_os_failure());
    }
    run.child.adopt(info);
    return {};
}

void close_child_ends(ChildRun& run)
{
    run.null_device.reset();
    run.out_child_end.reset();
    run.err_child_end.reset();
}

std::expected<void, Failure> drain_child_output(ChildRun& run)
{
    return drain(run.out, run.err, run.child.handle());
}

std::expected<int, Failure> wait_for_child(ChildRun& run)
{
    return run.child.wait();
}

} // namespace inventario
