// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Runs launcher executables from tests and collects what they print; one implementation per
// platform (process_runner_posix.cpp, process_runner_windows.cpp).
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk::launcher::testing {

struct RunResult
{
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0; // POSIX: the signal that ended the process
    std::string out;
    std::string err;
};

// Runs program and waits. On POSIX the arguments are the argument vector after argument 0; on
// Windows they are joined with spaces into the command line as written (quotes included).
// argument0 replaces the program path as the first word when given.
RunResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                      const std::optional<std::string> &argument0 = std::nullopt);

// Starts program, waits until its output contains marker, sends the interrupt (POSIX: the given
// signal to that process only), then waits for the end.
RunResult run_and_interrupt(const std::string &program, const std::vector<std::string> &arguments,
                            const std::string &marker, int signal);

// POSIX: starts program, sends the signal to that process after the delay, then waits for the
// end. Output is read all the while, so the program never waits on a full pipe.
RunResult run_and_signal_after(const std::string &program,
                               const std::vector<std::string> &arguments,
                               std::chrono::microseconds delay, int signal);

void set_variable(const char *name, const std::optional<std::string> &value);

// A build-tree path in the form the running system uses.
std::string native_path(const std::string &path);

// A fresh private directory made the launcher's temporary directory for the next runs.
std::string use_fresh_temp_directory();

bool exists(const std::string &path);
// The names in a directory, without "." and ".."; empty when it cannot be read.
std::set<std::string> entries_of(const std::string &directory);
bool process_alive(unsigned long pid);
void make_directory(const std::string &path);
void remove_tree(const std::string &path);
void write_file(const std::string &path, const std::string &content);
void copy_file(const std::string &from, const std::string &to);
// Another name for the same file (POSIX: a symbolic link; Windows: the 8.3 short form).
std::string other_path_form(const std::string &path, const std::string &scratch_directory);

// The short (8.3) form of a path where the file system has one; the path itself elsewhere.
std::string short_path_form(const std::string &path);

unsigned long current_process_id();
// The id of a process that has already ended.
unsigned long ended_process_id();

} // namespace vesk::launcher::testing
