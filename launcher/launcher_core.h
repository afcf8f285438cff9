// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The launcher's platform-neutral logic: payload reader, path-spec expansion, known-directory
// list, run-mode decision, argument quoting and clean-up sequencing. Everything the operating
// system provides reaches it through SystemAccess or CleanupActions, so it runs under tests
// with fakes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#define LAUNCHER_TEXT(text) L##text
#else
#define LAUNCHER_TEXT(text) text
#endif

namespace vesk::launcher {

#if defined(_WIN32)
using os_char = wchar_t;
inline constexpr os_char path_separator = L'\\';
#else
using os_char = char;
inline constexpr os_char path_separator = '/';
#endif
using os_string = std::basic_string<os_char>;
using os_string_view = std::basic_string_view<os_char>;

// Capacities in characters including the terminator; they bound every path the launcher builds.
inline constexpr std::size_t path_capacity = 4096;
inline constexpr std::size_t module_path_capacity = 4097;
inline constexpr std::size_t other_process_path_capacity = 2048;
inline constexpr std::size_t entry_name_capacity = 1024;
inline constexpr std::size_t token_capacity = 1024;
inline constexpr std::size_t command_line_capacity = 32768;
#if defined(_WIN32)
inline constexpr std::size_t write_chunk_size = 32768; // one WriteFile per chunk
#else
// Entries are copied file to file in the kernel: a larger step only saves system calls.
inline constexpr std::size_t write_chunk_size = std::size_t {8} << 20;
#endif
inline constexpr std::size_t max_known_directories = 1024;

inline constexpr const char *parent_variable = "ZARVEX_ONEFILE_PARENT";
inline constexpr const char *start_variable = "ZARVEX_ONEFILE_START";
inline constexpr const char *directory_variable = "ZARVEX_ONEFILE_DIRECTORY";
inline constexpr const char *argv0_variable = "ZARVEX_ORIGINAL_ARGV0";

inline constexpr std::intptr_t no_child = -1;

// A bounded copy that would overflow: a launcher limit, ended without a message of our own.
[[noreturn]] void stop_on_limit();
// For fuzz targets, which must tell a limit from a fault: called by stop_on_limit before the
// process ends; a handler that throws leaves through the caller instead. Null by default.
void set_limit_handler(void (*handler)());

template<class Char>
void append_bounded(std::basic_string<Char> &output, std::basic_string_view<Char> text,
                    std::size_t capacity)
{
    if (output.size() + text.size() + 1 > capacity)
        stop_on_limit();
    output.append(text);
}

// The operating system as the shared logic sees it. Paths and values are in the platform's
// text form (UTF-16 on Windows, UTF-8 elsewhere).
struct SystemAccess
{
    std::function<std::optional<os_string>(const char *name)> get_env;
    std::function<void(const char *name, const os_string &value)> set_env;
    std::function<void(const char *name)> unset_env;
    std::function<unsigned long()> process_id;
    // The executable of another process, in the same normalised form as own_identity_path;
    // none when the process cannot be opened or its image cannot be resolved.
    std::function<std::optional<os_string>(unsigned long pid)> identity_path_of_process;
    std::function<os_string()> own_identity_path;
    std::function<std::optional<os_string>()> argument0;
    std::function<std::optional<os_string>()> temp_directory;
    std::function<std::optional<os_string>()> home_folder;
    std::function<std::optional<os_string>()> cache_folder;
    // 100-nanosecond intervals since 1601-01-01, the unit of the {TIME} token.
    std::function<long long()> current_time;
};

// --- payload container ---------------------------------------------------------------------

struct PayloadEntry
{
    os_string name; // separators already in the platform's form
    std::uint64_t size = 0;
    const unsigned char *data = nullptr;
};

// Reads the whole container and checks every field against the payload's size before anything
// is written: magic, names (1 to 1023 units), sizes, the end marker and at least one entry.
// None when any check fails.
std::optional<std::vector<PayloadEntry>> read_payload(std::span<const unsigned char> payload);

// Unpack directory, separator, entry name; a result over path_capacity ends the process.
os_string make_target_path(const os_string &unpack_directory, const os_string &entry_name);

// --- path specs ------------------------------------------------------------------------------

// Expands {TOKEN} parts of a spec. False when a literal character does not fit, a token is
// unknown, a folder lookup fails or an inner expansion fails; output then holds the part done.
bool expand_path_spec(os_string &output, os_string_view spec, std::size_t capacity,
                      const SystemAccess &system);

// --- run mode ------------------------------------------------------------------------------

enum class RunMode { parent, child };

// Child only when ZARVEX_ONEFILE_PARENT names a live process of the very same executable.
// A parent leaves with ZARVEX_ONEFILE_PARENT set to its own process id.
RunMode decide_run_mode(const SystemAccess &system);

// --- directories -----------------------------------------------------------------------------

enum class DirectoryResult { created, existed, failed };

// Directories known to exist, so a payload of a few dozen folders asks the file system once
// per folder. Seeded with the user's profile folder, where directory creation climbs no higher.
class KnownDirectories
{
public:
    KnownDirectories(std::function<os_string()> seed,
                     std::function<DirectoryResult(const os_string &)> create_directory);

    bool create_containing_dirs(const os_string &file_path);
    bool create_directory_cached(const os_string &directory);
    std::size_t size() const { return known_.size(); }

private:
    std::function<os_string()> seed_;
    std::function<DirectoryResult(const os_string &)> create_directory_;
    std::vector<os_string> known_;
};

// --- command line --------------------------------------------------------------------------

// Appends one argument so that CommandLineToArgvW and the C runtime split it back unchanged
// (an empty argument appends nothing and is lost). Ends the process beyond the command line's
// capacity.
void append_quoted_argument(std::wstring &command_line, std::wstring_view argument);

// Appends the program, argument 0, which Windows takes up to the next quote without any escape:
// always in quotes, backslashes as they are. Ends the process for a program that holds a quote
// (no Windows path does) or beyond the command line's capacity.
void append_program_argument(std::wstring &command_line, std::wstring_view program);

// --- another run ---------------------------------------------------------------------------

// Whether the application will run without a person: "/quiet" among the arguments after the
// program, matched as the application matches its switches (the whole argument, in any case)
// in the arguments it receives (the empty ones lost), where the argument after "/log" or "/dir"
// is that switch's value and no switch. A quiet run shows no message box: a deployment tool
// waits for no one.
bool is_quiet_run(int argc, const os_char *const *argv);

// The run that holds the unpack directory, as it describes itself in its lock.
struct UnpackHolder
{
    unsigned long process_id = 0; // 0: not known
    os_string program; // empty: not known
};

// The record a parent keeps in its lock: its process id, a line break and its program's path.
os_string holder_record(const UnpackHolder &holder);
// The holder a record names; what a record cut short or malformed does not say stays unknown.
UnpackHolder parse_holder_record(os_string_view record);

// "The installer that runs: <program> (process <id>)."; empty when the program is not known.
os_string describe_holder(const UnpackHolder &holder);
// What a second parent tells the person who started it.
inline constexpr const os_char *in_use_title = LAUNCHER_TEXT("Pictoriva");
os_string in_use_message(const UnpackHolder &holder);

// --- clean-up ------------------------------------------------------------------------------

struct CleanupActions
{
    std::function<bool(std::intptr_t child, unsigned milliseconds)> wait_for_exit;
    std::function<void(std::intptr_t child)> terminate;
    std::function<void(std::intptr_t child)> release;
    std::function<void(const os_string &directory)> delete_tree;
    std::function<bool(const os_string &directory)> is_directory;
    std::function<void(unsigned milliseconds)> sleep;
};

inline constexpr unsigned child_grace_milliseconds = 5000;
inline constexpr unsigned termination_wait_milliseconds = 2000;
inline constexpr int delete_retries = 20;
inline constexpr unsigned delete_retry_pause_milliseconds = 100;

// Decides between the parent's main thread and an interrupt's clean-up. Every step of the main
// thread that creates something (the unpack directory, an entry, the child) runs inside a
// section; the interrupt stops the gate before it cleans up. Once stopped, no section starts and
// a section under way ends at its next check of stop_requested(), so nothing is created after
// the clean-up began. The main thread closes the gate as its last act, after which an interrupt
// no longer starts a clean-up of its own. Whoever loses waits for the winner to end the process.
class StopGate
{
public:
    // Main thread: true when a section was entered; false once an interrupt ends the process.
    bool enter();
    void leave();
    // Main thread, inside a section between two steps of a long write.
    bool stop_requested() const { return stop_requested_.load(); }
    // Interrupt: returns once no section runs and none can start; never returns after close().
    void stop();
    // Main thread, last act: true when the process may end with its own status; false when an
    // interrupt is ending it.
    bool close();

private:
    std::mutex mutex_;
    std::condition_variable section_left_;
    bool in_section_ = false;
    bool closed_ = false;
    std::atomic<bool> stop_requested_ {false};
};

// Stops a child that still runs and deletes the unpack directory with retries. Safe to run on
// two threads at once: the child is taken with an atomic exchange, so exactly one caller
// waits on it, ends it if needed and releases it.
// grace_milliseconds: how long a running child may take to end by itself before it is ended.
void cleanup_unpack_dir(std::atomic<std::intptr_t> &child, const std::atomic<bool> &armed,
                        const os_string &unpack_directory, const CleanupActions &actions,
                        unsigned grace_milliseconds = child_grace_milliseconds);

} // namespace vesk::launcher
