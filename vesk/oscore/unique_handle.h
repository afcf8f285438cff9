// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The one owner of an open system object per OS: a kernel handle on Windows (UniqueHandle), a
// file descriptor on POSIX (UniqueDescriptor). Closed when the owner goes; moved, never copied.
// Used by the launcher and the platform layer alike; no Qt, nothing beyond the system headers.

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <utility>

namespace vesk::oscore {

#ifdef _WIN32

// Null and INVALID_HANDLE_VALUE both mean "none": the Win32 calls return one or the other.
class UniqueHandle
{
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) { }
    UniqueHandle(UniqueHandle &&other) noexcept : handle_(other.release()) { }
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // Closes what is held and gives the place for a call that returns a handle through a
    // pointer (CreatePipe, OpenProcessToken).
    HANDLE *out()
    {
        reset();
        return &handle_;
    }
    // Gives the handle up without closing it.
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr)
    {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

#else

class UniqueDescriptor
{
public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) { }
    UniqueDescriptor(UniqueDescriptor &&other) noexcept : descriptor_(other.release()) { }
    UniqueDescriptor &operator=(UniqueDescriptor &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueDescriptor(const UniqueDescriptor &) = delete;
    UniqueDescriptor &operator=(const UniqueDescriptor &) = delete;
    ~UniqueDescriptor() { reset(); }

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor = -1)
    {
        if (valid())
            ::close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

#endif

} // namespace vesk::oscore
