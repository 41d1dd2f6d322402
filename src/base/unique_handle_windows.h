/*
 * Owns a Windows kernel handle and closes it with CloseHandle when reset or destroyed. A move
 * leaves the source holding null. Both null and INVALID_HANDLE_VALUE count as empty, so
 * CloseHandle is called on neither.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace inventario {

// Owns one kernel handle.
class unique_handle {
public:
    unique_handle() = default;
    explicit unique_handle(HANDLE handle) : handle_(handle) {}
    // The moved-from object then holds null and closes nothing when destroyed.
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

} // namespace inventario
