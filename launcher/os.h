// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The narrow operating-system layer under the launcher: one implementation per platform
// (os_windows.cpp, os_posix.cpp).
#pragma once

#include "launcher_core.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

namespace vesk::launcher::os {

// Narrows where libraries may be loaded from before anything else runs.
void harden_process();

// The real system behind the shared logic; argument0 comes from the given vector.
SystemAccess system_access(int argc, os_char **argv);

// The payload linked into the executable; empty when it is missing.
std::span<const unsigned char> locate_payload();

// Calls on_interrupt on the console event or signal that ends the parent (on a thread of its
// own); when it returns true the process then ends as that event or signal does, when it returns
// false (POSIX) the main thread ends the process. False when the handler cannot be installed.
bool install_interrupt_handler(bool (*on_interrupt)(int signal_number));

// POSIX: passes the interrupt's signal on to the running child, so that the application can end
// by itself with a status of its own; false when no child runs (any more). Safe against the
// child's release by the clean-up. Windows: false; console events reach the child directly.
bool forward_interrupt(const std::atomic<std::intptr_t> &child, int signal_number);

// Ends the process as the signal does (POSIX); on Windows ends it with 128 + the number.
[[noreturn]] void end_by_signal(int signal_number);

// What a second parent prints (to standard error, with the unpack directory) before it stops,
// and its status: Windows Installer's "another installation is in progress", which deployment
// tools know (POSIX keeps its low eight bits, 82).
inline constexpr const char *unpack_directory_in_use_format
    = "Error, unpack directory '%s' is in use by another run of the installer.\n";
inline constexpr int unpack_directory_in_use_status = 1618;

// What claim_unpack_directory found: the directory is this run's, or another run holds it
// (described by its lock's record where the system keeps one: Windows).
struct UnpackClaim
{
    bool claimed = false;
    UnpackHolder holder;
};

// Parent: makes the unpack directory safe to write and load through (not a link, reachable
// only by this user on POSIX, by SYSTEM and Administrators on Windows) and takes a lock on it
// that the system releases when the process ends; on Windows the lock records this run
// (holder_record). On Windows a directory that is already there is removed, never following a
// link in it, and made anew. A lock held by another run is returned, with nothing changed;
// other failures end with an "Error, ..." line and status 2.
UnpackClaim claim_unpack_directory(const os_string &directory);

// Writes "Error, unpack directory '...' is in use by another run of the installer." to standard
// error, then the holder's description (describe_holder) on a line of its own when it is known.
void report_unpack_directory_in_use(const os_string &directory, const UnpackHolder &holder);

// Shows a message to the person at the computer and returns once it is closed: a message box
// on Windows, where the launcher is a program without a console. Nothing on POSIX, where the
// launcher has no window of its own.
void show_message(const os_string &title, const os_string &text);

// Child: checks what the parent made, where the system can tell (POSIX). Ends the process with an
// "Error, ..." line and status 2.
void check_unpack_directory(const os_string &directory);

DirectoryResult create_directory(const os_string &directory);

// RAII over an open output file.
class OutputFile
{
public:
    explicit OutputFile(std::intptr_t handle) : handle_(handle) { }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    bool is_open() const;
    // Writes every byte; false with the system's error code in error_code.
    bool write(const unsigned char *bytes, std::size_t count, long &error_code);

private:
    std::intptr_t handle_;
};

// Creates or truncates the file for writing.
std::intptr_t open_for_writing(const os_string &path);

[[noreturn]] void fail_plain(const char *message);
[[noreturn]] void fail_with_system_error(const char *message, long code);
[[noreturn]] void fail_to_open_for_writing(const os_string &path);
[[noreturn]] void abort_with_spec(const os_string &spec);
long last_error();

// Directory that holds the launcher executable, in short form where the platform has one.
os_string launcher_directory();

struct StartedChild
{
    std::intptr_t cleanup_handle; // taken by whoever cleans up first
    std::intptr_t wait_handle; // owned by the waiting main thread
};

// Starts the own executable again with the given arguments (argument 0 becomes its full
// path). Ends the process with "Error, couldn't launch child" when that fails.
StartedChild start_child(int argc, os_char **argv);

// Waits without a limit, releases the wait handle and returns the exit status (1 when it
// cannot be read).
int wait_for_child(std::intptr_t wait_handle);

CleanupActions cleanup_actions();

// Loads the application library and runs its run_code; never returns.
[[noreturn]] void load_and_run(const os_string &library_path, const os_string &unpack_directory,
                               int argc, os_char **argv);

} // namespace vesk::launcher::os
