// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Links planted by the Windows tests (under Wine or on Windows), the way an attacker
// would plant them: a junction where the system makes one, else (Wine 8) a host symbolic link.
// Header only: each Windows test program that needs links includes it.

#include <windows.h>

#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vesk::test::windows_links {

enum class LinkKind { junction, host_symbolic_link };

// Wine's own entry points for reaching the host; absent on Windows.
using UnixSpawn = LONG(CDECL *)(char *const argv[], int wait);
using UnixFileName = char *(CDECL *)(const wchar_t *);

inline bool under_wine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp") != nullptr;
}

inline void run_on_host(std::vector<std::string> arguments)
{
    const auto spawn = reinterpret_cast<UnixSpawn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (spawn == nullptr)
        FAIL() << "neither a junction nor a host link can be made here";
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ASSERT_EQ(spawn(argv.data(), 1), 0) << arguments.front();
}

// The host's path of a Windows path (Wine only; empty elsewhere).
inline std::string host_path(const std::wstring &path)
{
    const auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char *converted = convert != nullptr ? convert(path.c_str()) : nullptr;
    const std::string out = converted != nullptr ? converted : "";
    HeapFree(GetProcessHeap(), 0, converted);
    return out;
}

// The mount-point layout of a reparse buffer, declared here since it lives in the driver kit.
struct MountPointBuffer
{
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
    wchar_t paths[1024];
};

// A junction where the system makes one. Wine 8 answers FSCTL_SET_REPARSE_POINT with
// ERROR_NOT_SUPPORTED and CreateSymbolicLinkW there returns success without making anything,
// so under Wine the link is a host symbolic link, which Wine presents as a directory with
// FILE_ATTRIBUTE_REPARSE_POINT.
inline LinkKind plant_directory_link(const std::wstring &link, const std::wstring &target)
{
    CreateDirectoryW(link.c_str(), nullptr);
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const std::wstring substitute = L"\\??\\" + target;
    MountPointBuffer buffer {};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    buffer.print_offset = static_cast<WORD>(buffer.substitute_length + sizeof(wchar_t));
    buffer.print_length = static_cast<WORD>(target.size() * sizeof(wchar_t));
    std::memcpy(buffer.paths, substitute.c_str(), buffer.substitute_length);
    std::memcpy(buffer.paths + substitute.size() + 1, target.c_str(), buffer.print_length);
    buffer.data_length
        = static_cast<WORD>(8 + buffer.print_offset + buffer.print_length + sizeof(wchar_t));
    DWORD returned = 0;
    const bool made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &buffer,
                                      buffer.data_length + 8u, nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    if (made)
        return LinkKind::junction;
    RemoveDirectoryW(link.c_str());
    run_on_host({"/bin/ln", "-s", "-T", host_path(target), host_path(link)});
    return LinkKind::host_symbolic_link;
}

// A symbolic link at `link` to the file `target` (it may need the privilege or developer mode).
// Windows only: Wine 8 makes none, and shows a host symbolic link to a file as the file itself,
// so that opening the link opens the target and no program under Wine can tell them apart.
inline void plant_file_link(const std::wstring &link, const std::wstring &target)
{
    ASSERT_FALSE(under_wine()) << "Wine cannot show a link to a file as a link";
    ASSERT_TRUE(CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        << "no symbolic link: error " << GetLastError();
}

// Removes a link planted here, never what it points at: RemoveDirectoryW takes a junction
// away itself, but under Wine it follows a host link, so the host removes that.
inline void remove_planted_link(const std::wstring &link)
{
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    if (under_wine())
        run_on_host({"/bin/rm", "-f", host_path(link)});
    else
        RemoveDirectoryW(link.c_str());
}

} // namespace vesk::test::windows_links
