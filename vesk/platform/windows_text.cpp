// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/windows_text.h"

#include <cstdio>

#include <windows.h>

namespace vesk::platform::host {

std::wstring wide_from_utf8(std::string_view text)
{
    // Empty text returns at once, because the conversion API treats a zero input length as an
    // error.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // The first call passes no buffer and only counts the UTF-16 units needed; the second call
    // fills exactly that many. For example, "é" (2 bytes) gives length 1. Passing size rather than
    // -1 keeps a terminating null out of the result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // Uses the same two-pass count-then-convert; for example, L"é" needs 2 bytes.
    const int length
        = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string system_error_text(unsigned long code)
{
    wchar_t *buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    // The system allocates the text (ALLOCATE_BUFFER), and it is freed with LocalFree.
    // IGNORE_INSERTS leaves %1-style placeholders unexpanded.
    std::wstring message = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    // Trims trailing CR, LF, spaces and periods, so "Some text.\r\n" becomes "Some text".
    while (!message.empty()
           && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '
               || message.back() == L'.'))
        message.pop_back();
    char number[32];
    // Code 5 becomes "0x00000005"; with no system text the result is "error 0x00000005".
    std::snprintf(number, sizeof number, "0x%08lX", code);
    if (message.empty())
        return std::string("error ") + number;
    return utf8_from_wide(message) + " (" + number + ")";
}

} // namespace vesk::platform::host
