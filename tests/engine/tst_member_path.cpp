// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The member-name rules over one table, built natively and in the Windows tree. Under Wine
// every name the rules accept is also created for real below a destination folder, and the
// file the system opened must lie inside it.

#include "vesk/engine/archive/member_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifdef _WIN32
#include "vesk/platform/windows_text.h"

#include <windows.h>

#include <filesystem>
#endif

namespace {

struct Row
{
    std::string stored;
    // The path below the destination ("/" between components; "" creates nothing), or nullopt
    // when the archive is refused.
    std::optional<std::string> lands_at;
};

const std::optional<std::string> refused = std::nullopt;

const Row rows[] = {
    // Traversal and absolute forms stay inside.
    {"../x1", "x1"},
    {"..\\x2", "x2"},
    {"/abs3", "abs3"},
    {"C:\\abs4", "abs4"},
    {"C:foo5", "foo5"},
    {"c:/abs6", "abs6"},
    {"C:..\\x7", "x7"},
    {"\\\\server\\share\\x8", "server/share/x8"},
    {"\\\\.\\C:\\x9", "x9"},
    {"//./../x10", "x10"},
    {"a/../../x11", "a/x11"},
    {"./", ""},
    {"C:", ""},
    {"app/", "app"},
    // Trailing dots and blanks go, as Windows drops them.
    {"b/.. /x12", "b/x12"},
    {"c/ .../ ./x13", "c/x13"},
    {"d/e./x14", "d/e/x14"},
    {"f/g . . /x15.txt. ", "f/g/x15.txt"},
    // Names that only resemble the refused forms.
    {" CON", " CON"},
    {"CONSOLE/nul-file.txt", "CONSOLE/nul-file.txt"},
    {"COM10", "COM10"},
    {"LPT", "LPT"},
    {"con_x.txt", "con_x.txt"},
    {"file~a.txt", "file~a.txt"},
    {"longname~1.txt", "longname~1.txt"},
    {"\xC3\xA9t\xC3\xA9/caf\xC3\xA9", "\xC3\xA9t\xC3\xA9/caf\xC3\xA9"},
    // A drive anywhere but at the start, or a second one.
    {"a/D:/evil.dll", refused},
    {"C:D:/x", refused},
    {"C:/D:/x", refused},
    {"x/C:", refused},
    {"x/c:evil", refused},
    // Alternate data streams.
    {"file.txt:stream", refused},
    {"file::$DATA", refused},
    {"dir:/x", refused},
    // Devices, in any case, with an extension, with trailing dots or blanks, anywhere.
    {"CON", refused},
    {"con.txt", refused},
    {"a/NUL", refused},
    {"Aux.tar.gz", refused},
    {"prn", refused},
    {"COM1", refused},
    {"com9.log", refused},
    {"COM0", refused},
    {"LPT1", refused},
    {"lpt9", refused},
    {"LPT0", refused},
    {"COM\xC2\xB9", refused},
    {"lpt\xC2\xB3.txt", refused},
    {"COM\xC2\xB2/x", refused},
    {"CONIN$", refused},
    {"conout$.x", refused},
    {"CLOCK$", refused},
    {"NUL ", refused},
    {"CON .txt", refused},
    {"nul.", refused},
    {"x/CON/y", refused},
    // Characters Windows does not allow in names.
    {"a<b", refused},
    {"a>b", refused},
    {"a\"b", refused},
    {"a|b", refused},
    {"a?b", refused},
    {"a*b", refused},
    {std::string("a\x01") + "b", refused},
    {std::string("nul\0byte", 8), refused},
    {"\\\\?\\C:\\x", refused},
    // Short names that may resolve to another file.
    {"PROGRA~1/x", refused},
    {"APP~12.EXE", refused},
    {"a~1", refused},
};

std::string joined(const std::vector<std::string> &components)
{
    std::string path;
    for (const std::string &component : components)
        path += (path.empty() ? "" : "/") + component;
    return path;
}

TEST(MemberPath, WindowsRulesOnEveryComponent)
{
    for (const Row &row : rows) {
        SCOPED_TRACE("stored name: " + row.stored);
        const vesk::ConfinedPath result = vesk::confined_path(row.stored);
        if (!row.lands_at) {
            EXPECT_TRUE(result.refused()) << "accepted as " << joined(result.components);
            EXPECT_TRUE(result.components.empty());
            EXPECT_EQ(result.refusal.find("the member name \""), 0u) << result.refusal;
            EXPECT_EQ(result.refusal.find_first_of(std::string("\n\0", 2)), std::string::npos);
            continue;
        }
        EXPECT_FALSE(result.refused()) << result.refusal;
        EXPECT_EQ(joined(result.components), *row.lands_at);
    }
}

#ifdef _WIN32
using vesk::platform::host::wide_from_utf8;

// The path the system really opened for a handle.
std::wstring final_path(HANDLE handle)
{
    std::wstring path(32768, L'\0');
    path.resize(::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                            FILE_NAME_NORMALIZED));
    return path;
}

TEST(MemberPath, AcceptedNamesAreCreatedInsideTheDestination)
{
    namespace fs = std::filesystem;
    const fs::path destination = fs::temp_directory_path() / L"member-path-destination";
    fs::remove_all(destination);
    fs::create_directories(destination);
    const HANDLE folder = ::CreateFileW(
        destination.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    const std::wstring inside = final_path(folder) + L"\\";
    ::CloseHandle(folder);

    for (const Row &row : rows) {
        if (!row.lands_at || row.lands_at->empty())
            continue;
        SCOPED_TRACE("stored name: " + row.stored);
        const vesk::ConfinedPath result = vesk::confined_path(row.stored);
        std::wstring path = destination.wstring();
        for (std::size_t i = 0; i < result.components.size(); ++i) {
            path += L"\\" + wide_from_utf8(result.components[i]);
            if (i + 1 < result.components.size())
                ::CreateDirectoryW(path.c_str(), nullptr);
        }
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
        const std::wstring opened = final_path(file);
        ::CloseHandle(file);
        EXPECT_EQ(opened.rfind(inside, 0), 0u)
            << "opened " << vesk::platform::host::utf8_from_wide(opened);
    }
    fs::remove_all(destination);
}
#endif

} // namespace
