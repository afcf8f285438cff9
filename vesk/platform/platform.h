// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What the engines ask of the operating system beyond files: the uninstall registry entry,
// shell links, desktop entries, running programs and starting the product detached, and the
// disk a folder is on.
// One definition of each operation per OS (registry_windows.cpp, shortcuts_linux.cpp, ...); an
// operation an OS does not have returns a clear "unsupported" error. A new operation is a
// virtual here, its definition in each OS's file and its case in the tests' recording double. Texts
// are UTF-8; the Windows files convert to wide strings at the Win32 boundary. No Qt here: the
// Windows files cross-compile with mingw-w64 and their tests run under Wine.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vesk::platform {

// Success, or failure with the system's error text.
struct Result
{
    bool ok = true;
    std::string error;
    // Set with ok by a deletion whose object was already gone (the uninstaller reports it).
    bool not_found = false;
    // The system's code of a failure where the caller tells failures apart (a full disk).
    std::error_code code = {};

    static Result success() { return {}; }
    static Result failure(std::string message) { return {false, std::move(message)}; }
    static Result failure(std::string message, std::error_code code)
    {
        return {false, std::move(message), false, code};
    }
    explicit operator bool() const { return ok; }
};

struct RegistryValue
{
    enum class Type { String, Dword };
    std::string name;
    Type type = Type::String;
    std::string text; // Type::String
    std::uint32_t number = 0; // Type::Dword

    static RegistryValue string(std::string name, std::string text)
    {
        return {std::move(name), Type::String, std::move(text), 0};
    }
    static RegistryValue dword(std::string name, std::uint32_t number)
    {
        return {std::move(name), Type::Dword, {}, number};
    }
    bool operator==(const RegistryValue &) const = default;
};

// The uninstall entry of Windows' list of installed programs, in the entry's own terms.
struct UninstallEntry
{
    std::string display_name;
    std::string display_version;
    std::string install_location;
    std::string publisher;
    std::string installer_path; // runs the uninstall; quoted in the two commands
    std::string display_icon;
    std::uint32_t estimated_size_kb = 0;
    std::string install_date; // "YYYYMMDD"; empty: not written, an existing date stays
    std::string about_url;
};

// The registry values of an entry, in the order they are written: DisplayName, DisplayVersion,
// InstallLocation, Publisher, UninstallString, QuietUninstallString, DisplayIcon, IconIndex,
// EstimatedSize, NoModify, NoRepair, InstallDate (only when set), URLInfoAbout.
std::vector<RegistryValue> uninstall_entry_values(const UninstallEntry &entry);

struct ShellLink
{
    std::string link_path; // the .lnk file
    std::string target_path;
    std::string description;
    std::string icon_location; // "path,0"
    std::string working_directory;
};

// A freedesktop.org desktop entry with the Update and Uninstall actions.
struct DesktopEntry
{
    std::string file_path; // .../Pictoriva.desktop
    std::string name;
    std::string comment;
    std::string exec; // the product executable
    std::string icon;
    std::string working_directory;
    std::string installer_path; // runs the installer copy with "update" / "uninstall"
};

struct ProcessResult
{
    bool started = false; // false: the program could not be started (error says why)
    int exit_code = -1; // a POSIX child ended by a signal reports 128 + the signal number
    std::string standard_output;
    std::string standard_error;
    std::string error;
};

// What became of the running processes of a program that were stopped or waited for.
struct ProgramExit
{
    Result outcome; // a failure: they could not be listed, signalled or waited for
    std::size_t ended = 0; // seen to end within the bound
    std::size_t still_running = 0; // still running when the bound had passed

    static ProgramExit failure(std::string error)
    {
        ProgramExit exit;
        exit.outcome = Result::failure(std::move(error));
        return exit;
    }
    // The call an OS does not make (each OS has one of the two).
    static ProgramExit stop_unsupported(const std::string &executable_path)
    {
        return failure("stopping a program by its executable file is a Linux matter: "
                       + executable_path);
    }
    static ProgramExit wait_unsupported(const std::string &executable_path)
    {
        return failure("waiting for a program by its executable file is a Windows matter: "
                       + executable_path);
    }
};

// The disk (volume) a path is on, as the system names it to its user.
struct Volume
{
    // Windows: the drive ("C:"), or the folder a volume is mounted at, or "\\server\share";
    // POSIX: the mount point ("/", "/home").
    std::string name;
    std::string id; // the same for every path on one volume
    std::uint64_t available = 0; // bytes this user may still write there (quotas included)
};

// The host's operations. Each is defined once per OS, in the file of its group that CMake picks
// for the OS being built (registry_windows.cpp or registry_unsupported.cpp, ...); virtual so
// that tests put a recording double in its place (tests/engine/engine_fixture.h), which
// overrides every operation so that no test reaches the host by accident.
class Platform
{
public:
    virtual ~Platform() = default;

    // HKEY_LOCAL_MACHINE\key_path in the 64-bit view: created or opened, values set in order.
    virtual Result write_registry_values(const std::string &key_path,
                                         const std::vector<RegistryValue> &values);
    // Reads back every value of the key (names in the order given), nullopt if it is missing.
    // A named value that is absent, or of a type other than string or DWORD, is left out.
    virtual std::optional<std::vector<RegistryValue>> read_registry_values(
        const std::string &key_path, const std::vector<std::string> &names);
    // Deletes the key with its values and subkeys; a missing key succeeds with not_found set.
    virtual Result delete_registry_key(const std::string &key_path);

    // Creates or overwrites a shell link (.lnk) with its four properties.
    virtual Result create_shell_link(const ShellLink &link);

    // Writes a desktop entry (Linux), atomically, creating its folder when missing.
    virtual Result write_desktop_entry(const DesktopEntry &entry);

    // Runs a program synchronously, without a console window, capturing both outputs.
    virtual ProcessResult run_process(const std::string &program,
                                      const std::vector<std::string> &arguments);

    // Starts a program detached from the installer (own process group / session, no console).
    virtual Result start_detached(const std::string &program,
                                  const std::vector<std::string> &arguments);

    // Asks every running process of this user whose program is the executable file at
    // `executable_path` (also one replaced or deleted since it started) to end (SIGTERM), and
    // no other process, whatever its name; then waits until each has ended, `bound` at most.
    // No such process: returns at once. Linux; elsewhere an "unsupported" error.
    virtual ProgramExit stop_program(const std::string &executable_path,
                                     std::chrono::milliseconds bound);
    // Waits until every running process whose program is the executable file at
    // `executable_path` (the path compared the Windows way: case aside, either separator) has
    // ended, `bound` at most; stops none. No such process: returns at once. Windows; elsewhere
    // an "unsupported" error.
    virtual ProgramExit wait_for_program(const std::string &executable_path,
                                         std::chrono::milliseconds bound);

    // Opens a file with the shell's default "open" action.
    virtual Result shell_open(const std::string &path);

    // Full path of a program found on PATH, nullopt when absent.
    virtual std::optional<std::string> find_program(const std::string &name);
    // Makes a folder in a location that every user may write to (ProgramData) belong to
    // administrators: made when missing, a link or junction in its place removed (never
    // followed) and a real folder made; owner Administrators and a protected DACL (SYSTEM and
    // Administrators full control, Users read and run), explicit entries of others dropped.
    // With `below`, the same for everything inside, where links and junctions are removed,
    // never entered. Windows only; elsewhere an "unsupported" error.
    virtual Result restrict_to_administrators(const std::string &directory, bool below);

    // The volume of `path`, which need not exist yet (its nearest existing folder is on the
    // volume it would be made on); nullopt when the system cannot tell.
    virtual std::optional<Volume> volume_of(const std::string &path);
};

// The operations of the OS this binary was built for.
std::unique_ptr<Platform> create_host_platform();

// The proxy that the user's own settings give for one URL.
struct ProxyLookup
{
    std::string proxy; // "host:port" or a URL; empty: connect directly
    // What set it, for the messages that name the proxy: "the https_proxy variable", "the
    // Internet Options", "the PAC script <url>", "WPAD"; empty when nothing did.
    std::string source;
    // A setting that is there but could not be used (a PAC script that failed), and what was
    // done instead; empty when none.
    std::string note;
};

// The user's proxy for a URL. Windows: a proxy variable of the environment when one is set, else
// the current user's Internet Options as WinHTTP reads them (automatic detection (WPAD) and the
// PAC script, per URL; else the fixed proxy and its bypass list); elsewhere the environment's
// proxy variables with no_proxy (proxy_rules.h). Direct when
// nothing applies or the settings cannot be read. Safe to call from any thread; it may wait
// for a PAC script to arrive.
ProxyLookup user_proxy_for_url(const std::string &url);

} // namespace vesk::platform
