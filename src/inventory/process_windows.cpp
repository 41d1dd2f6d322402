#include "inventory/process.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "inventory/command_line.h"
#include "inventory/os_error.h"
#include "inventory/program_lookup.h"
#include "inventory/text.h"

namespace inventario {

namespace {

constexpr DWORD k_read_chunk = 64 * 1024;

// Owns one kernel handle.
class unique_handle {
public:
    unique_handle() = default;
    explicit unique_handle(HANDLE handle) : handle_(handle) {}
    unique_handle(unique_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr))
    {
    }
    unique_handle& operator=(unique_handle&& other) noexcept
    {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~unique_handle() { reset(); }

    HANDLE get() const { return handle_; }
    // CreateFileW and CreateNamedPipeW fail with INVALID_HANDLE_VALUE, most others with null.
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr)
    {
        if (*this) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

Failure os_failure(DWORD code)
{
    const int value = static_cast<int>(code);
    return Failure{FailureKind::os_error, value, os_error_text(value)};
}

Failure last_os_failure()
{
    return os_failure(GetLastError());
}

// A started child; it is waited for before the call returns, also when reading failed.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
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
    explicit CaptureStream(std::string& sink) : sink_(sink) {}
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
            k_read_chunk, 0, nullptr));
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

    // Starts the next read straight into the sink's tail.
    std::expected<void, Failure> start_read()
    {
        base_ = sink_.size();
        sink_.resize(base_ + k_read_chunk);
        if (!ReadFile(pipe_.get(), sink_.data() + base_, k_read_chunk, nullptr, &overlapped_)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) {
                sink_.resize(base_);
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
            sink_.resize(base_);
            if (error == ERROR_BROKEN_PIPE) {
                return {};
            }
            return std::unexpected(os_failure(error));
        }
        sink_.resize(base_ + got);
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
            stop_reading();
        }
        return {};
    }

    // The kernel writes into the buffer and the OVERLAPPED until a read is cancelled and done.
    void close()
    {
        stop_reading();
        pipe_.reset();
    }

private:
    // Cancels the read in flight, keeping what it had already received.
    void stop_reading()
    {
        if (pending_) {
            CancelIoEx(pipe_.get(), &overlapped_);
            DWORD got = 0;
            const BOOL ok = GetOverlappedResult(pipe_.get(), &overlapped_, &got, TRUE);
            sink_.resize(base_ + (ok ? got : 0));
            pending_ = false;
        }
    }

    std::string& sink_;
    unique_handle pipe_;
    unique_handle event_;
    OVERLAPPED overlapped_{};
    std::size_t base_ = 0;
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

// A folder that a GetSystemDirectoryW-like function reports.
template <typename Get> std::expected<std::filesystem::path, Failure> reported_folder(Get get)
{
    const UINT size = get(nullptr, 0);
    if (size == 0) {
        return std::unexpected(last_os_failure());
    }
    std::wstring folder(size, L'\0');
    const UINT length = get(folder.data(), size);
    if (length == 0 || length >= size) {
        return std::unexpected(last_os_failure());
    }
    folder.resize(length);
    return std::filesystem::path(std::move(folder));
}

// The PATH value; empty if it is not set.
std::wstring path_variable()
{
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    while (size > value.size()) {
        value.resize(size);
        size = GetEnvironmentVariableW(L"PATH", value.data(), static_cast<DWORD>(value.size()));
    }
    value.resize(size);
    return value;
}

} // namespace

std::expected<std::filesystem::path, Failure> own_executable_folder()
{
    std::wstring file(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) {
            return std::unexpected(last_os_failure());
        }
        // A name that fills the buffer may have been cut short.
        if (length < file.size()) {
            file.resize(length);
            return std::filesystem::path(std::move(file)).parent_path();
        }
        file.resize(file.size() * 2);
    }
}

std::vector<std::filesystem::path> split_search_path(NativeStringView value)
{
    std::vector<std::filesystem::path> folders;
    std::wstring entry;
    bool quoted = false;
    for (const wchar_t c : value) {
        if (c == L'"') {
            quoted = !quoted;
        } else if (c == L';' && !quoted) {
            if (!entry.empty()) {
                folders.emplace_back(std::move(entry));
            }
            entry.clear();
        } else {
            entry.push_back(c);
        }
    }
    if (!entry.empty()) {
        folders.emplace_back(std::move(entry));
    }
    return folders;
}

std::expected<std::vector<std::filesystem::path>, Failure> program_search_folders()
{
    std::vector<std::filesystem::path> folders;
    for (auto folder : {own_executable_folder(), reported_folder(GetSystemDirectoryW),
                        reported_folder(GetWindowsDirectoryW)}) {
        if (!folder) {
            return std::unexpected(folder.error());
        }
        folders.push_back(std::move(*folder));
    }
    for (auto& folder : split_search_path(path_variable())) {
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::expected<std::filesystem::path, Failure>
find_program_in(std::string_view name, std::span<const std::filesystem::path> folders)
{
    std::u16string file_name = to_utf16(name);
    if (name.find('.') == std::string_view::npos) {
        file_name += u".exe";
    }
    for (const auto& folder : folders) {
        std::filesystem::path candidate = folder / file_name;
        if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return candidate;
        }
    }
    return std::unexpected(Failure{FailureKind::not_found, 0, "program not found"});
}

std::expected<CapturedOutput, Failure> run_captured(const std::filesystem::path& executable,
                                                    std::string_view name,
                                                    const std::vector<std::string>& arguments)
{
    // Declared first so that it is waited for after both pipes are closed.
    ChildProcess child;
    CapturedOutput captured;
    CaptureStream out{captured.standard_output};
    CaptureStream err{captured.standard_error};

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    unique_handle null_device{CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                          nullptr)};
    if (!null_device) {
        return std::unexpected(last_os_failure());
    }
    auto out_child_end = out.open();
    if (!out_child_end) {
        return std::unexpected(out_child_end.error());
    }
    auto err_child_end = err.open();
    if (!err_child_end) {
        return std::unexpected(err_child_end.error());
    }

    std::u16string command_line = to_utf16(windows_command_line(name, arguments));
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device.get();
    startup.hStdOutput = out_child_end->get();
    startup.hStdError = err_child_end->get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(executable.c_str(), reinterpret_cast<wchar_t*>(command_line.data()),
                        nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup, &info)) {
        return std::unexpected(last_os_failure());
    }
    child.adopt(info);
    // Our copies of the child's ends must go, or the pipes never reach their end.
    null_device.reset();
    out_child_end->reset();
    err_child_end->reset();

    // On failure the streams close before the child is waited for, so it cannot stall on a pipe.
    if (auto drained = drain(out, err, child.handle()); !drained) {
        return std::unexpected(drained.error());
    }
    const auto status = child.wait();
    if (!status) {
        return std::unexpected(status.error());
    }
    captured.exit_status = *status;
    return captured;
}

} // namespace inventario
