// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/windows_links.h"
#include "vesk/oscore/unique_handle.h"
#include "vesk/platform/files.h"
#include "vesk/platform/host_operations.h"
#include "vesk/platform/platform.h"
#include "vesk/platform/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <thread>

// One executable for the whole Win32 layer, so that the Wine prefix starts few processes. The
// same executable also serves as the child program of the process tests (see main).

namespace fs = std::filesystem;
using vesk::platform::RegistryValue;
using vesk::platform::host::utf8_from_wide;
using vesk::platform::host::wide_from_utf8;

namespace {

constexpr std::size_t flood_size = 1024 * 1024; // far beyond a pipe's buffer
constexpr int flood_exit_code = 7;

std::vector<std::wstring> own_arguments()
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> result(arguments, arguments + count);
    ::LocalFree(arguments);
    return result;
}

fs::path own_path()
{
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

void write_to(DWORD which, const std::string &data)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(which), data.data(), static_cast<DWORD>(data.size()), &written,
                nullptr);
}

// The child modes: the process tests run this executable with one of these first arguments.
std::optional<int> run_child_mode()
{
    const auto arguments = own_arguments();
    if (arguments.size() < 2)
        return std::nullopt;
    if (arguments[1] == L"--echo-arguments") {
        std::string echoed;
        for (std::size_t index = 2; index < arguments.size(); ++index)
            echoed += utf8_from_wide(arguments[index]) + '\0';
        write_to(STD_OUTPUT_HANDLE, echoed);
        return 0;
    }
    if (arguments[1] == L"--flood") {
        // Alternating, so that a parent that reads one pipe to its end first blocks us.
        const std::string chunk(64 * 1024, 'o'), error_chunk(64 * 1024, 'e');
        for (std::size_t sent = 0; sent < flood_size; sent += chunk.size()) {
            write_to(STD_OUTPUT_HANDLE, chunk);
            write_to(STD_ERROR_HANDLE, error_chunk);
        }
        return flood_exit_code;
    }
    if (arguments[1] == L"--tamper" && arguments.size() == 3) {
        // What another process of the same user tries against a held archive: each attempt is
        // reported as "allowed" or "denied"; a rename that works is undone, deletion comes last.
        const std::wstring file = arguments[2];
        const std::wstring folder = fs::path(file).parent_path().wstring();
        auto verdict = [](bool allowed) {
            return std::string(allowed ? "allowed" : "denied");
        };
        std::string report;
        const HANDLE writer = ::CreateFileW(file.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
        report += "write:" + verdict(writer != INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE)
            ::CloseHandle(writer);
        const std::wstring moved_file = file + L".moved";
        const bool file_renamed = ::MoveFileW(file.c_str(), moved_file.c_str());
        if (file_renamed)
            ::MoveFileW(moved_file.c_str(), file.c_str());
        report += " rename:" + verdict(file_renamed);
        const std::wstring moved_folder = folder + L" moved";
        const bool folder_renamed = ::MoveFileW(folder.c_str(), moved_folder.c_str());
        if (folder_renamed)
            ::MoveFileW(moved_folder.c_str(), folder.c_str());
        report += " folder:" + verdict(folder_renamed);
        report += " delete:" + verdict(::DeleteFileW(file.c_str()));
        write_to(STD_OUTPUT_HANDLE, report);
        return 0;
    }
    if (arguments[1] == L"--stay") {
        // The product, running until it is ended.
        ::Sleep(INFINITE);
        return 0;
    }
    if (arguments[1] == L"--touch" && arguments.size() == 3) {
        std::ofstream(fs::path(arguments[2])) << "started";
        return 0;
    }
    return std::nullopt;
}

fs::path make_test_folder(const std::wstring &name)
{
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

class ComThread
{
public:
    ComThread() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComThread() { ::CoUninitialize(); }
};

struct LinkProperties
{
    std::wstring target, description, icon_path, working_directory;
    int icon_index = -1;
};

// Reads a .lnk back through the shell's own interface, independently of the writer.
LinkProperties read_link(const fs::path &link)
{
    const ComThread com;
    LinkProperties properties;
    IShellLinkW *shell_link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void **>(&shell_link))))
        return properties;
    IPersistFile *file = nullptr;
    if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))
        && SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
        wchar_t buffer[MAX_PATH * 2] = {};
        if (SUCCEEDED(shell_link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH)))
            properties.target = buffer;
        buffer[0] = 0;
        if (SUCCEEDED(shell_link->GetDescription(buffer, MAX_PATH * 2)))
            properties.description = buffer;
        buffer[0] = 0;
        if (SUCCEEDED(shell_link->GetIconLocation(buffer, MAX_PATH * 2, &properties.icon_index)))
            properties.icon_path = buffer;
        buffer[0] = 0;
        if (SUCCEEDED(shell_link->GetWorkingDirectory(buffer, MAX_PATH * 2)))
            properties.working_directory = buffer;
    }
    if (file)
        file->Release();
    shell_link->Release();
    return properties;
}

std::vector<std::string> split_at_nul(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

class WindowsPlatform : public ::testing::Test
{
protected:
    std::unique_ptr<vesk::platform::Platform> platform_ = vesk::platform::create_host_platform();
};

const std::string uninstall_key
    = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictoriva Platform Test";

// The uninstall entry as the installer writes it, for an install folder with blanks and a
// character outside ASCII.
std::vector<RegistryValue> uninstall_entry(const std::string &version)
{
    const std::string installer = "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries\\installer.exe";
    const std::string executable_dir = "C:\\Program Files\\Qu\xC3\xB6rvantis\\Pictoriva";
    return {
        RegistryValue::string("DisplayName", "Pictoriva"),
        RegistryValue::string("DisplayVersion", version),
        RegistryValue::string("InstallLocation", executable_dir),
        RegistryValue::string("Publisher", "Quorvantis"),
        RegistryValue::string("UninstallString", "\"" + installer + "\""),
        RegistryValue::string("QuietUninstallString", "\"" + installer + "\" /quiet"),
        RegistryValue::string("DisplayIcon",
                              executable_dir + "\\vesk\\assets\\ui\\icons\\qilm.ico"),
        RegistryValue::dword("IconIndex", 0),
        RegistryValue::dword("EstimatedSize", 1234567),
        RegistryValue::dword("NoModify", 1),
        RegistryValue::dword("NoRepair", 1),
        RegistryValue::string("InstallDate", "20260103"),
        RegistryValue::string("URLInfoAbout", "https://www.quorvantis.com/pictoriva"),
    };
}

std::vector<std::string> names_of(const std::vector<RegistryValue> &values)
{
    std::vector<std::string> names;
    for (const auto &value : values)
        names.push_back(value.name);
    return names;
}

} // namespace

// A full disk in the forms Win32 and the C runtime report it; other errors are not one.
TEST_F(WindowsPlatform, AFullDiskIsToldFromOtherErrors)
{
    const struct
    {
        std::error_code code;
        bool full;
    } rows[] = {
        {std::error_code(ERROR_DISK_FULL, std::system_category()), true},
        {std::error_code(ERROR_HANDLE_DISK_FULL, std::system_category()), true},
        {std::error_code(ENOSPC, std::generic_category()), true},
        {std::error_code(ERROR_ACCESS_DENIED, std::system_category()), false},
        {std::error_code(ERROR_WRITE_PROTECT, std::system_category()), false},
        {std::error_code(EACCES, std::generic_category()), false},
        {std::error_code(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code.category().name() + std::string(" ")
                     + std::to_string(row.code.value()));
        EXPECT_EQ(vesk::platform::is_disk_full(row.code), row.full);
    }
}

// The disk of a path as Windows names it, also for a folder that is not there yet; a file that
// tries writing does not stay.
TEST_F(WindowsPlatform, AVolumeIsNamedByItsDrive)
{
    const auto volume = vesk::platform::find_volume("C:\\Program Files\\Quorvantis\\not there");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->name, "C:");
    EXPECT_GT(volume->available, 0u);
    EXPECT_EQ(platform_->volume_of("c:/windows")->id, volume->id);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pictoriva-probe";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(vesk::platform::probe_writable(utf8_from_wide(folder.wstring())));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    const auto missing
        = vesk::platform::probe_writable(utf8_from_wide((folder / "missing").wstring()));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.code, std::error_code(ERROR_PATH_NOT_FOUND, std::system_category()));
    std::filesystem::remove_all(folder);
}

TEST_F(WindowsPlatform, UninstallEntryIsWrittenInOrderAndReadsBackWithTypes)
{
    platform_->delete_registry_key(uninstall_key);
    const auto first = uninstall_entry("1.0.0");
    ASSERT_TRUE(platform_->write_registry_values(uninstall_key, first).ok);
    // The update flow writes the entry again over the existing key.
    const auto values = uninstall_entry("1.1.0");
    const auto rewritten = platform_->write_registry_values(uninstall_key, values);
    ASSERT_TRUE(rewritten.ok) << rewritten.error;

    const auto read = platform_->read_registry_values(uninstall_key, names_of(values));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, values);

    // Independently of our reader: RegGetValueW in the 64-bit view, with the type enforced.
    const std::wstring key = wide_from_utf8(uninstall_key);
    for (const auto &value : values) {
        SCOPED_TRACE(value.name);
        const std::wstring name = wide_from_utf8(value.name);
        DWORD type = 0;
        if (value.type == RegistryValue::Type::Dword) {
            DWORD number = 0, size = sizeof number;
            ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(),
                                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, &type, &number,
                                     &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
            EXPECT_EQ(number, value.number);
        } else {
            wchar_t text[1024] = {};
            DWORD size = sizeof text;
            ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(),
                                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, &type, text, &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
            EXPECT_EQ(utf8_from_wide(text), value.text);
        }
    }

    // Exactly these values and nothing else. (Wine lists values sorted by name, so the order
    // of writing is not observable here.)
    HKEY opened = nullptr;
    ASSERT_EQ(
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened),
        ERROR_SUCCESS);
    DWORD value_count = 0, subkey_count = 0;
    ASSERT_EQ(::RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkey_count, nullptr, nullptr,
                                 &value_count, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(opened);
    EXPECT_EQ(value_count, 13u);
    EXPECT_EQ(subkey_count, 0u);

    // The 64-bit view, not the WOW6432Node one that 32-bit readers see.
    EXPECT_NE(
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened),
        ERROR_SUCCESS);

    const auto deleted = platform_->delete_registry_key(uninstall_key);
    EXPECT_TRUE(deleted.ok) << deleted.error;
    EXPECT_FALSE(deleted.not_found);
    EXPECT_EQ(platform_->read_registry_values(uninstall_key, {"DisplayName"}), std::nullopt);
    EXPECT_NE(
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened),
        ERROR_SUCCESS);
}

// What the update flow writes over an existing entry: every value again, except the date of the
// first installation, which stays.
TEST_F(WindowsPlatform, RewrittenEntryKeepsTheDateOfTheFirstInstallation)
{
    platform_->delete_registry_key(uninstall_key);
    vesk::platform::UninstallEntry entry;
    entry.display_name = "Pictoriva";
    entry.display_version = "1.0.0";
    entry.install_location = "C:\\Program Files\\Qu\xC3\xB6rvantis\\Pictoriva";
    entry.publisher = "Quorvantis";
    entry.installer_path = "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries\\installer.exe";
    entry.display_icon = entry.install_location + "\\vesk\\assets\\ui\\icons\\qilm.ico";
    entry.estimated_size_kb = 1234567;
    entry.install_date = "20260103";
    entry.about_url = "https://www.quorvantis.com/pictoriva";
    const auto installed = vesk::platform::uninstall_entry_values(entry);
    EXPECT_EQ(installed, uninstall_entry("1.0.0")) << "the documented order and types";
    ASSERT_TRUE(platform_->write_registry_values(uninstall_key, installed).ok);

    entry.display_version = "1.1.0";
    entry.estimated_size_kb = 2345678;
    entry.install_date.clear();
    const auto updated = vesk::platform::uninstall_entry_values(entry);
    EXPECT_EQ(updated.size(), 12u);
    const auto rewritten = platform_->write_registry_values(uninstall_key, updated);
    ASSERT_TRUE(rewritten.ok) << rewritten.error;

    auto expected = uninstall_entry("1.1.0");
    for (auto &value : expected) {
        if (value.name == "EstimatedSize")
            value.number = 2345678;
    }
    EXPECT_EQ(platform_->read_registry_values(uninstall_key, names_of(expected)), expected);
    // Read in the 64-bit view by the system's own call, and absent from the 32-bit view.
    const std::wstring key = wide_from_utf8(uninstall_key);
    wchar_t text[64] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"InstallDate",
                             RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(utf8_from_wide(text), "20260103");
    HKEY opened = nullptr;
    EXPECT_NE(
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened),
        ERROR_SUCCESS);
    EXPECT_TRUE(platform_->delete_registry_key(uninstall_key).ok);
}

TEST_F(WindowsPlatform, MissingKeysAndRefusedDeletions)
{
    const std::string missing = uninstall_key + " Missing";
    EXPECT_EQ(platform_->read_registry_values(missing, {"DisplayName"}), std::nullopt);
    const auto again = platform_->delete_registry_key(missing);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.not_found);

    // Values that are absent are left out; the key itself exists.
    ASSERT_TRUE(
        platform_->write_registry_values(missing, {RegistryValue::dword("NoModify", 1)}).ok);
    EXPECT_EQ(platform_->read_registry_values(missing, {"Absent", "NoModify"}),
              (std::vector<RegistryValue> {RegistryValue::dword("NoModify", 1)}));
    EXPECT_TRUE(platform_->delete_registry_key(missing).ok);

    for (const std::string root : {"", "\\"}) {
        const auto refused = platform_->delete_registry_key(root);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.error.empty());
    }
    HKEY software = nullptr;
    EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft", 0,
                              KEY_READ | KEY_WOW64_64KEY, &software),
              ERROR_SUCCESS);
    ::RegCloseKey(software);
}

TEST_F(WindowsPlatform, ShellLinkCarriesItsFourPropertiesAndIsOverwritten)
{
    const fs::path folder = make_test_folder(L"Pictoriva links test");
    const fs::path executable_dir = folder / "Program Files" / "Pictoriva";
    const fs::path start_menu = folder / "Start Menu" / "Programs" / "Pictoriva";
    fs::create_directories(executable_dir);
    fs::create_directories(start_menu);
    fs::copy_file(own_path(), executable_dir / "qilm.exe");
    const fs::path link_path = start_menu / "Pictoriva.lnk";

    auto link = vesk::platform::ShellLink {
        utf8_from_wide(link_path.wstring()),
        utf8_from_wide((executable_dir / "qilm.exe").wstring()), "Pictoriva",
        utf8_from_wide((executable_dir / "vesk" / "assets" / "ui" / "icons" / "qilm.ico").wstring())
            + ",0",
        utf8_from_wide(executable_dir.wstring())};
    const auto created = platform_->create_shell_link(link);
    ASSERT_TRUE(created.ok) << created.error;

    auto properties = read_link(link_path);
    EXPECT_EQ(utf8_from_wide(properties.target), link.target_path);
    EXPECT_EQ(utf8_from_wide(properties.description), "Pictoriva");
    EXPECT_EQ(utf8_from_wide(properties.icon_path) + "," + std::to_string(properties.icon_index),
              link.icon_location);
    EXPECT_EQ(utf8_from_wide(properties.working_directory), link.working_directory);

    // Saved again over the existing file, as a repeated installation or an update does.
    fs::create_directories(folder / "Other Place");
    fs::copy_file(own_path(), folder / "Other Place" / "qilm.exe");
    link.target_path = utf8_from_wide((folder / "Other Place" / "qilm.exe").wstring());
    link.description = "Pictoriva again";
    link.working_directory = utf8_from_wide((folder / "Other Place").wstring());
    ASSERT_TRUE(platform_->create_shell_link(link).ok);
    properties = read_link(link_path);
    EXPECT_EQ(utf8_from_wide(properties.target), link.target_path);
    EXPECT_EQ(utf8_from_wide(properties.description), "Pictoriva again");
    EXPECT_EQ(utf8_from_wide(properties.working_directory), link.working_directory);
    EXPECT_EQ(properties.icon_index, 0);

    // A folder that does not exist is a reported failure, not a silent success.
    link.link_path = utf8_from_wide((folder / "missing folder" / "Pictoriva.lnk").wstring());
    const auto failed = platform_->create_shell_link(link);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
    fs::remove_all(folder);
}

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the uninstall removes: the shell links (files) and the Start Menu folder that holds one,
// in folders with blanks.
TEST_F(WindowsPlatform, ShellLinksAndTheirFoldersAreRemoved)
{
    using vesk::platform::remove_file;
    using vesk::platform::remove_tree;
    const fs::path folder = make_test_folder(L"Pictoriva removal test");
    const fs::path start_menu = folder / "Start Menu" / "Programs" / "Pictoriva";
    const fs::path desktop = folder / "Public" / "Desktop";
    fs::create_directories(start_menu);
    fs::create_directories(desktop);
    fs::copy_file(own_path(), folder / "qilm.exe");
    for (const fs::path &link : {start_menu / "Pictoriva.lnk", desktop / "Pictoriva.lnk"}) {
        const auto created = platform_->create_shell_link(
            {utf8_from_wide(link.wstring()), utf8_from_wide((folder / "qilm.exe").wstring()),
             "Pictoriva", "", utf8_from_wide(folder.wstring())});
        ASSERT_TRUE(created.ok) << created.error;
    }

    const std::string desktop_link = utf8_from_wide((desktop / "Pictoriva.lnk").wstring());
    const auto removed_link = remove_file(desktop_link);
    EXPECT_TRUE(removed_link.ok) << removed_link.error;
    EXPECT_FALSE(removed_link.not_found);
    EXPECT_FALSE(fs::exists(desktop / "Pictoriva.lnk"));
    EXPECT_TRUE(remove_file(desktop_link).not_found);

    const std::string menu_folder = utf8_from_wide(start_menu.wstring());
    const auto refused = remove_file(menu_folder);
    EXPECT_FALSE(refused.ok) << "a folder is no file";
    const auto removed_folder = remove_tree(menu_folder);
    EXPECT_TRUE(removed_folder.ok) << removed_folder.error;
    EXPECT_FALSE(fs::exists(start_menu));
    EXPECT_TRUE(fs::exists(start_menu.parent_path()));
    const auto again = remove_tree(menu_folder);
    EXPECT_TRUE(again.ok && again.not_found);
    EXPECT_TRUE(fs::exists(folder / "qilm.exe"));

    for (const std::string refused_path :
         {"C:\\", "C:", "", "C:Pictoriva", "\\Pictoriva", "Pictoriva"})
        EXPECT_FALSE(remove_tree(refused_path).ok) << refused_path;
    fs::remove_all(folder);
}

// The elevated uninstall deletes below folders that a user may have changed: a link planted
// there is removed as a link, never followed; a file held open stops its own removal only.
TEST_F(WindowsPlatform, RemovedTreeNeverFollowsPlantedLinks)
{
    using vesk::platform::remove_tree;
    using vesk::test::windows_links::LinkKind;
    const fs::path folder = make_test_folder(L"Pictoriva planted links");
    const fs::path outside = folder / "Other User" / "Documents";
    std::ofstream(folder / "precious.txt") << "precious";
    fs::create_directories(outside / "below");
    std::ofstream(outside / "below" / "precious.txt") << "precious";

    // The tree: nested past MAX_PATH, a read-only file, and one link to a folder and one to a
    // file elsewhere.
    const fs::path tree = folder / "Program Files" / "Pictoriva";
    fs::create_directories(tree);
    // Made and looked at through the long form, which has no MAX_PATH limit.
    auto long_form = [](const fs::path &path) {
        return L"\\\\?\\" + path.wstring();
    };
    fs::path deep = tree;
    while (deep.wstring().size() < 300) {
        deep /= L"vesk assets";
        ASSERT_TRUE(::CreateDirectoryW(long_form(deep).c_str(), nullptr));
    }
    const std::wstring deep_file = long_form(deep) + L"\\icon.ico";
    HANDLE created = ::CreateFileW(deep_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    ::CloseHandle(created);
    std::ofstream(tree / "readme.txt") << "readme";
    ::SetFileAttributesW((tree / "readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const LinkKind folder_link = vesk::test::windows_links::plant_directory_link(
        (tree / "to documents").wstring(), outside.wstring());
    // Wine shows a host link to a file as the file: there only the folder link can be planted.
    const bool file_link = !vesk::test::windows_links::under_wine();
    if (file_link)
        vesk::test::windows_links::plant_file_link((tree / "to file").wstring(),
                                                   (folder / "precious.txt").wstring());
    ASSERT_TRUE(::GetFileAttributesW((tree / "to documents").c_str())
                & FILE_ATTRIBUTE_REPARSE_POINT)
        << "the system hides the link";

    const auto removed = remove_tree(utf8_from_wide(tree.wstring()));

    EXPECT_EQ(read_text(outside / "below" / "precious.txt"), "precious");
    EXPECT_EQ(read_text(folder / "precious.txt"), "precious");
    EXPECT_EQ(::GetFileAttributesW(deep_file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(long_form(tree / L"vesk assets").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(fs::exists(tree / "readme.txt"));
    EXPECT_EQ(::GetFileAttributesW((tree / "to file").c_str()), INVALID_FILE_ATTRIBUTES);
    if (folder_link == LinkKind::junction) {
        EXPECT_TRUE(removed.ok) << removed.error;
        EXPECT_FALSE(fs::exists(tree));
    } else {
        // Wine opens a host link to a folder as the folder itself; nothing is removed through
        // it, so the link and the tree that holds it stay and the removal says so.
        EXPECT_FALSE(removed.ok);
        EXPECT_NE(removed.error.find("to documents"), std::string::npos) << removed.error;
        vesk::test::windows_links::remove_planted_link((tree / "to documents").wstring());
        EXPECT_TRUE(remove_tree(utf8_from_wide(tree.wstring())).ok);
    }

    // A file that another program holds open without delete sharing cannot go: the removal
    // names it, and everything else is gone.
    fs::create_directories(tree / "models");
    std::ofstream(tree / "models" / "held.bin") << "held";
    std::ofstream(tree / "models" / "other.bin") << "other";
    HANDLE held = ::CreateFileW((tree / "models" / "held.bin").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto blocked = remove_tree(utf8_from_wide(tree.wstring()));
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("held.bin"), std::string::npos) << blocked.error;
    EXPECT_TRUE(fs::exists(tree / "models" / "held.bin"));
    EXPECT_FALSE(fs::exists(tree / "models" / "other.bin"));
    ::CloseHandle(held);
    EXPECT_TRUE(remove_tree(utf8_from_wide(tree.wstring())).ok);
    EXPECT_FALSE(fs::exists(tree));
    fs::remove_all(folder);
}

TEST_F(WindowsPlatform, CommandLinesParseBackToTheSameArguments)
{
    const std::vector<std::string> arguments {"plain",
                                              "with blank",
                                              "",
                                              "quote\"inside",
                                              "trailing\\",
                                              "C:\\Program Files\\Quorvantis\\",
                                              "back\\\\\"slash",
                                              "tab\there",
                                              "\\\\server\\share",
                                              "*S-1-5-32-545:(OI)(CI)(RX)",
                                              "\xC3\xBCml\xC3\xA4ut",
                                              "\"\"",
                                              " ",
                                              "a\\b c\\\\"};
    const std::string program = "C:\\Program Files\\Quorvantis\\tool.exe";
    const auto command_line = vesk::platform::host::windows_command_line(program, arguments);
    int count = 0;
    wchar_t **parsed = ::CommandLineToArgvW(wide_from_utf8(command_line).c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::string> round_trip;
    for (int index = 0; index < count; ++index)
        round_trip.push_back(utf8_from_wide(parsed[index]));
    ::LocalFree(parsed);
    ASSERT_FALSE(round_trip.empty());
    EXPECT_EQ(round_trip.front(), program);
    EXPECT_EQ(std::vector<std::string>(round_trip.begin() + 1, round_trip.end()), arguments)
        << command_line;
}

TEST_F(WindowsPlatform, QuietUninstallCommandSplitsIntoTheInstallerAndQuiet)
{
    // What a package manager runs: the value read back from the registry, split as Windows
    // splits a command line. The installer must see exactly "/quiet" after its own path.
    vesk::platform::UninstallEntry entry;
    entry.display_name = "Pictoriva";
    entry.installer_path = "C:\\Program Files\\Qu\xC3\xB6rvantis\\binaries\\installer.exe";
    platform_->delete_registry_key(uninstall_key);
    ASSERT_TRUE(
        platform_
            ->write_registry_values(uninstall_key, vesk::platform::uninstall_entry_values(entry))
            .ok);
    const auto read = platform_->read_registry_values(uninstall_key, {"QuietUninstallString"});
    platform_->delete_registry_key(uninstall_key);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    int count = 0;
    wchar_t **parsed = ::CommandLineToArgvW(wide_from_utf8(read->front().text).c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index)
        arguments.push_back(utf8_from_wide(parsed[index]));
    ::LocalFree(parsed);
    EXPECT_EQ(arguments, (std::vector<std::string> {entry.installer_path, "/quiet"}));
}

TEST_F(WindowsPlatform, ProgramInAFolderWithBlanksGetsItsArgumentsAndStartsDetached)
{
    const fs::path folder = make_test_folder(L"Pictoriva process test");
    const fs::path helper = folder / "dir with blanks" / "echo helper.exe";
    fs::create_directories(helper.parent_path());
    fs::copy_file(own_path(), helper);
    const std::string helper_path = utf8_from_wide(helper.wstring());

    const std::vector<std::string> arguments {"with blank", "", "quote\"d", "C:\\dir with\\",
                                              "\xC3\xBC"};
    std::vector<std::string> call {"--echo-arguments"};
    call.insert(call.end(), arguments.begin(), arguments.end());
    const auto echoed = platform_->run_process(helper_path, call);
    ASSERT_TRUE(echoed.started) << echoed.error;
    EXPECT_EQ(echoed.exit_code, 0);
    EXPECT_EQ(split_at_nul(echoed.standard_output), arguments);

    const fs::path marker = folder / "marker dir" / "started.txt";
    fs::create_directories(marker.parent_path());
    const auto detached
        = platform_->start_detached(helper_path, {"--touch", utf8_from_wide(marker.wstring())});
    ASSERT_TRUE(detached.ok) << detached.error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fs::exists(marker));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fs::remove_all(folder);
}

TEST_F(WindowsPlatform, BothOutputsBeyondAPipeBufferAreCapturedWithoutDeadlock)
{
    const auto result = platform_->run_process(utf8_from_wide(own_path().wstring()), {"--flood"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, flood_exit_code);
    EXPECT_EQ(result.standard_output, std::string(flood_size, 'o'));
    EXPECT_EQ(result.standard_error, std::string(flood_size, 'e'));
}

TEST_F(WindowsPlatform, SystemProgramsTheEnginesRun)
{
    const auto taskkill = platform_->find_program("taskkill");
    ASSERT_TRUE(taskkill);
    EXPECT_TRUE(fs::path(*taskkill).filename() == "taskkill.exe") << *taskkill;
    EXPECT_EQ(platform_->find_program("pictoriva-no-such-program"), std::nullopt);

    const auto missing = platform_->run_process("pictoriva-no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_FALSE(platform_->start_detached("pictoriva-no-such-program", {}).ok);

    // Stopping the product when it does not run: Wine's taskkill fails with 128 and names it.
    const auto not_running = platform_->run_process("taskkill", {"/F", "/IM", "qilm.exe"});
    ASSERT_TRUE(not_running.started) << not_running.error;
    EXPECT_EQ(not_running.exit_code, 128);
    EXPECT_NE((not_running.standard_output + not_running.standard_error).find("qilm.exe"),
              std::string::npos);
    const auto bad_option = platform_->run_process("taskkill", {"/bogus"});
    EXPECT_EQ(bad_option.exit_code, 1);
    EXPECT_NE((bad_option.standard_output + bad_option.standard_error).find("Usage"),
              std::string::npos);

    // The installer's grant on a folder with blanks. Wine's icacls is a stub that accepts any
    // command line with status 0 and prints nothing, a bad option included; the engines'
    // failure path for icacls is therefore covered by their own tests, not here.
    const fs::path folder = make_test_folder(L"Pictoriva icacls test");
    for (const auto &arguments : std::vector<std::vector<std::string>> {
             {utf8_from_wide(folder.wstring()), "/grant", "*S-1-5-32-545:(OI)(CI)(RX)", "/T"},
             {"/bogus"}}) {
        const auto icacls = platform_->run_process("icacls", arguments);
        ASSERT_TRUE(icacls.started) << icacls.error;
        EXPECT_EQ(icacls.exit_code, 0);
        EXPECT_EQ(icacls.standard_output + icacls.standard_error, "");
    }
    fs::remove_all(folder);

    // The shell's open action reports a file that is not there instead of succeeding.
    const auto not_opened = platform_->shell_open("C:\\pictoriva-missing\\read me.txt");
    EXPECT_FALSE(not_opened.ok);
    EXPECT_NE(not_opened.error.find("read me.txt"), std::string::npos) << not_opened.error;

    const auto desktop_entry = platform_->write_desktop_entry({});
    EXPECT_FALSE(desktop_entry.ok);
    EXPECT_NE(desktop_entry.error.find("not supported"), std::string::npos);
}

namespace {

// A copy of this executable started in its --stay mode: the product, running until it is ended.
vesk::oscore::UniqueHandle start_staying(const fs::path &program)
{
    std::wstring command_line = L"\"" + program.wstring() + L"\" --stay";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started {};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started))
        return {};
    ::CloseHandle(started.hThread);
    return vesk::oscore::UniqueHandle(started.hProcess);
}

bool still_running(const vesk::oscore::UniqueHandle &process)
{
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

} // namespace

// taskkill ends the product by its image name; the wait that follows is for this installation's
// processes only, known by their image path, compared the Windows way (case aside, either
// separator). It returns once they have ended, at the bound when one does not, and at once when
// none runs.
TEST_F(WindowsPlatform, WaitForProgramWaitsForThatImagePathOnly)
{
    const fs::path folder = make_test_folder(L"Pictoriva wait test");
    const fs::path mine = folder / "Pictoriva" / "qilm.exe";
    const fs::path other = folder / "Other" / "qilm.exe";
    for (const fs::path &copy : {mine, other}) {
        fs::create_directories(copy.parent_path());
        fs::copy_file(own_path(), copy);
    }
    const auto product = start_staying(mine);
    const auto another = start_staying(other);
    ASSERT_TRUE(product.valid() && another.valid());

    std::wstring spelled = mine.wstring();
    for (wchar_t &character : spelled)
        character = character == L'\\' ? L'/' : static_cast<wchar_t>(::towupper(character));
    // The product is ended while the wait is on, as taskkill /F ends it.
    std::thread taskkill([&product] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::TerminateProcess(product.get(), 1);
    });
    const auto waited
        = platform_->wait_for_program(utf8_from_wide(spelled), std::chrono::seconds(60));
    taskkill.join();
    EXPECT_TRUE(waited.outcome) << waited.outcome.error;
    EXPECT_EQ(waited.ended, 1u);
    EXPECT_EQ(waited.still_running, 0u);
    EXPECT_FALSE(still_running(product));
    EXPECT_TRUE(still_running(another));

    // One that does not end: the bound, and it is still running.
    const auto bounded = platform_->wait_for_program(utf8_from_wide(other.wstring()),
                                                     std::chrono::milliseconds(300));
    EXPECT_TRUE(bounded.outcome) << bounded.outcome.error;
    EXPECT_EQ(bounded.ended, 0u);
    EXPECT_EQ(bounded.still_running, 1u);
    EXPECT_TRUE(still_running(another));
    ::TerminateProcess(another.get(), 1);
    ::WaitForSingleObject(another.get(), INFINITE);

    // None running, or no such file: nothing to wait for.
    for (const fs::path &program : {mine, folder / "absent" / "qilm.exe"}) {
        const auto none = platform_->wait_for_program(utf8_from_wide(program.wstring()),
                                                      std::chrono::seconds(60));
        EXPECT_TRUE(none.outcome) << none.outcome.error;
        EXPECT_EQ(none.ended + none.still_running, 0u);
    }
    EXPECT_FALSE(platform_->stop_program(utf8_from_wide(mine.wstring()), std::chrono::seconds(1))
                     .outcome.ok);
    fs::remove_all(folder);
}

// An archive downloaded for the elevated installer lives in the user's %TEMP%: while the
// engine holds it, another process can neither write it nor replace it by deleting or renaming
// it or its folder; once released, the same attempts succeed.
TEST_F(WindowsPlatform, HeldArchiveCannotBeChangedUntilReleased)
{
    using vesk::platform::HeldFile;
    const fs::path folder = make_test_folder(L"QuorvantisTemp held");
    const fs::path path = folder / L"qilm_2.0.1.zip";
    std::ofstream(path) << "left by an earlier run";
    const std::string path_text = utf8_from_wide(path.wstring());
    const std::string own = utf8_from_wide(own_path().wstring());
    auto tamper = [&] {
        const auto result = platform_->run_process(own, {"--tamper", path_text});
        EXPECT_TRUE(result.started) << result.error;
        return result.standard_output;
    };

    std::string error;
    auto held = HeldFile::create(path_text, error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(held->write("archive bytes", 13));
    EXPECT_EQ(tamper(), "write:denied rename:denied folder:denied delete:denied");
    char buffer[16] = {};
    EXPECT_EQ(held->read_at(8, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "bytes");
    EXPECT_EQ(held->size(), 13u);
    held.reset();

    // Opened again for extraction: the same guard.
    held = HeldFile::open(path_text, error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(tamper(), "write:denied rename:denied folder:denied delete:denied");
    held.reset();

    // Opened to resume the download: the same guard, and what arrives goes to the end even
    // after a read has moved the handle's position.
    held = HeldFile::open_for_append(path_text, error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(tamper(), "write:denied rename:denied folder:denied delete:denied");
    EXPECT_EQ(held->read_at(0, buffer, 7), 7);
    ASSERT_TRUE(held->write("!!", 2));
    EXPECT_EQ(held->size(), 15u);
    EXPECT_EQ(held->read_at(8, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "bytes!!");
    held.reset();
    EXPECT_EQ(tamper(), "write:allowed rename:allowed folder:allowed delete:allowed");

    // Removal goes through the held handle.
    held = HeldFile::create(path_text, error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(held->remove());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(held->remove());

    // A folder where the archive must go is not replaced.
    fs::create_directories(path);
    EXPECT_FALSE(HeldFile::create(path_text, error));
    EXPECT_FALSE(HeldFile::open(path_text, error));
    fs::remove_all(folder);
    EXPECT_FALSE(HeldFile::create(path_text, error)) << "missing folder";
}

// The owner of a file or folder as a SID string, empty when it cannot be read.
std::string owner_of(const fs::path &path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    wchar_t *text = nullptr;
    std::string out;
    if (::ConvertSidToStringSidW(owner, &text)) {
        out = utf8_from_wide(text);
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return out;
}

// The product's folders in ProgramData are made administrators-only over whatever a user may
// have planted there before the first installation: a link in place of the folder or inside it
// is removed, never followed, so what it points at stays as it was; real files stay; a missing
// folder is made.
TEST_F(WindowsPlatform, FoldersForAdministratorsOnlyNeverFollowPlantedLinks)
{
    using namespace vesk::test::windows_links;
    const fs::path root = make_test_folder(L"ProgramData restricted");
    const fs::path outside = root / L"a user's folder";
    fs::create_directories(outside / L"kept");
    std::ofstream(outside / L"kept" / L"canary.txt") << "canary";
    const fs::path publisher = root / L"Quorvantis";
    const fs::path product = publisher / L"Pictoriva";
    auto restrict = [&](const fs::path &folder, bool below) {
        return platform_->restrict_to_administrators(utf8_from_wide(folder.wstring()), below);
    };

    const auto made = restrict(publisher, false);
    ASSERT_TRUE(made) << made.error;
    EXPECT_TRUE(fs::is_directory(publisher)) << "a missing folder is made";

    fs::create_directories(product / L"binaries" / L"deeper");
    std::ofstream(product / L"binaries" / L"installer.exe") << "MZ";
    std::ofstream(product / L"binaries" / L"deeper" / L"file.dll") << "dll";
    const LinkKind inside = plant_directory_link(
        (product / L"binaries" / L"deeper" / L"models").wstring(), outside.wstring());
    const auto locked = restrict(product, true);
    if (inside == LinkKind::junction) {
        EXPECT_TRUE(locked) << locked.error;
        EXPECT_FALSE(fs::exists(fs::symlink_status(product / L"binaries" / L"deeper" / L"models")));
    } else {
        // Wine opens a host link as what it points at, even when asked for the link itself: the
        // link cannot be told from a folder through its handle, so it is refused, not entered.
        EXPECT_FALSE(locked);
        EXPECT_NE(locked.error.find("no longer a link"), std::string::npos) << locked.error;
        remove_planted_link((product / L"binaries" / L"deeper" / L"models").wstring());
    }
    EXPECT_EQ(read_text(outside / L"kept" / L"canary.txt"), "canary");
    EXPECT_EQ(read_text(product / L"binaries" / L"installer.exe"), "MZ");
    EXPECT_EQ(read_text(product / L"binaries" / L"deeper" / L"file.dll"), "dll");

    // The product's folder itself planted as a link into the user's folder.
    fs::remove_all(product);
    const LinkKind at_folder = plant_directory_link(product.wstring(), outside.wstring());
    const auto replaced = restrict(product, true);
    if (at_folder == LinkKind::junction) {
        EXPECT_TRUE(replaced) << replaced.error;
        EXPECT_TRUE(fs::is_directory(product));
        EXPECT_FALSE(fs::is_symlink(product));
        EXPECT_FALSE(fs::exists(product / L"kept")) << "a real folder, not the user's";
    } else {
        EXPECT_FALSE(replaced);
        remove_planted_link(product.wstring());
    }
    EXPECT_EQ(read_text(outside / L"kept" / L"canary.txt"), "canary");

    // A file in place of the folder is not a folder.
    fs::remove_all(product);
    std::ofstream(product) << "not a folder";
    EXPECT_FALSE(restrict(product, true));

    // What the owner reads back. Wine keeps no security descriptor on files: it answers with
    // its own user for every file, so only Windows shows Administrators here.
    const std::string owner = owner_of(publisher);
    if (under_wine())
        std::printf("Wine shows the owner of an administrators-only folder as %s\n", owner.c_str());
    else
        EXPECT_EQ(owner, "S-1-5-32-544");
    fs::remove_all(root);
}

// The current user's Internet Options as Windows keeps them: DefaultConnectionSettings (version
// 0x46, a counter, the flags, then the fixed proxy, its bypass list and the PAC script's address,
// each a length and its bytes), which WinHTTP reads. Removed again when the object goes.
class InternetOptions
{
public:
    static constexpr DWORD fixed_proxy = 2, script = 4;

    InternetOptions(DWORD flags, const std::string &proxy, const std::string &bypass,
                    const std::string &script_url)
    {
        std::string blob;
        const auto number = [&blob](DWORD value) {
            blob.append(reinterpret_cast<const char *>(&value), sizeof value);
        };
        number(0x46);
        number(1);
        number(flags);
        for (const std::string *text : {&proxy, &bypass, &script_url}) {
            number(static_cast<DWORD>(text->size()));
            blob += *text;
        }
        blob.append(32, '\0');
        HKEY key = nullptr;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY,
                                   reinterpret_cast<const BYTE *>(blob.data()),
                                   static_cast<DWORD>(blob.size())),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    ~InternetOptions()
    {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, path, L"DefaultConnectionSettings");
    }

private:
    static constexpr const wchar_t *path
        = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
};

// With no proxy variable set, the user's proxy comes from the Internet Options: the entry for
// the scheme, the bypass list, and a PAC script that cannot be fetched falling back to the fixed
// proxy with a note; a variable that is set still comes first. (A PAC script that answers, and
// the whole installer through a real proxy, are in the end-to-end run e2e_wine_proxy.)
TEST_F(WindowsPlatform, TheUsersProxyComesFromTheInternetOptions)
{
    using vesk::platform::user_proxy_for_url;
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"})
        ::_putenv_s(name, "");
    {
        const InternetOptions options(InternetOptions::fixed_proxy,
                                      "http=web.corp:80;https=secure.corp:8443",
                                      "*.intranet.example;<local>", "");
        const auto found = user_proxy_for_url("https://downloads.example.com/versions.yaml");
        EXPECT_EQ(found.proxy, "secure.corp:8443");
        EXPECT_EQ(found.source, "the Internet Options");
        EXPECT_EQ(user_proxy_for_url("http://downloads.example.com/").proxy, "web.corp:80");
        EXPECT_EQ(user_proxy_for_url("https://build.intranet.example/x").proxy, "");
        EXPECT_EQ(user_proxy_for_url("https://server:8443/x").proxy, "");
    }
    {
        // Nothing listens on port 1: the script cannot be fetched.
        const InternetOptions options(InternetOptions::fixed_proxy | InternetOptions::script,
                                      "proxy.corp:3128", "", "http://127.0.0.1:1/proxy.pac");
        const auto found = user_proxy_for_url("https://downloads.example.com/versions.yaml");
        EXPECT_EQ(found.proxy, "proxy.corp:3128");
        EXPECT_EQ(found.source, "the Internet Options");
        EXPECT_EQ(
            found.note.rfind("the PAC script http://127.0.0.1:1/proxy.pac gave no proxy: ", 0), 0u)
            << found.note;
        EXPECT_NE(found.note.find("; the fixed proxy of the Internet Options is used"),
                  std::string::npos)
            << found.note;
    }
    {
        const InternetOptions options(0, "", "", "");
        EXPECT_EQ(user_proxy_for_url("https://downloads.example.com/").proxy, "");
    }
    {
        const InternetOptions options(InternetOptions::fixed_proxy, "proxy.corp:3128", "", "");
        ::_putenv_s("https_proxy", "http://from-the-environment:1");
        const auto found = user_proxy_for_url("https://downloads.example.com/versions.yaml");
        EXPECT_EQ(found.proxy, "http://from-the-environment:1");
        EXPECT_EQ(found.source, "the https_proxy variable");
        ::_putenv_s("https_proxy", "");
    }
}

int main(int argc, char **argv)
{
    if (const auto exit_code = run_child_mode())
        return *exit_code;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
