#include <windows.h>

#include <cstdio>
#include <string>

#include "base/text.h"
#include "base/unique_handle_windows.h"
#include "with_streams.h"

namespace with_streams {

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "with_streams: %s: error %lu\n", what, GetLastError());
    return 125;
}

std::wstring wide(const std::string& utf8)
{
    const std::u16string text = inventario::to_utf16(utf8);
    return std::wstring(text.begin(), text.end());
}

} // namespace

int run(const std::string& program, const std::string& input_file, OutputMode mode,
        const Options& options)
{
    if (options.ignore_sigchld || options.memory_limit != 0 || options.endless_bytes != 0 ||
        !options.core_dump_folder.empty()) {
        std::fputs("with_streams: option not available on Windows\n", stderr);
        return 125;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    inventario::unique_handle input;
    if (input_file != "-") {
        input.reset(CreateFileW(wide(input_file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!input) {
            return fail("cannot open the input file");
        }
    }
    inventario::unique_handle pipe_write;
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (mode == OutputMode::broken) {
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
            return fail("cannot make the pipe");
        }
        pipe_write.reset(write_end);
        // The reading end closes with this block, before the start: nobody reads the pipe.
        const inventario::unique_handle pipe_read{read_end};
        output = pipe_write.get();
    } else if (mode == OutputMode::none) {
        output = nullptr;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring application = wide(program);
    std::wstring command_line = L"\"" + application + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &process)) {
        return fail("cannot start the program");
    }
    CloseHandle(process.hThread);
    const inventario::unique_handle owned_process{process.hProcess};
    DWORD status = 125;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &status)) {
        return fail("cannot wait for the program");
    }
    return static_cast<int>(status);
}

} // namespace with_streams
