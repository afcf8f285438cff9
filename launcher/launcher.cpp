// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The self-extracting launcher. The process the user starts (the parent) unpacks the payload
// into a per-user directory, starts its own executable again and waits; that second process
// (the child) loads the application library from the unpacked files and runs it in-process.
// The parent passes the child's exit status on and deletes the unpacked files. A parent holds
// the unpack directory for its whole life, so a second parent stops instead of writing over
// (and later deleting) the files of a running one.
#include "launcher.h"

#include "os.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace vesk::launcher {

namespace {

#if defined(_WIN32)
constexpr os_string_view unpack_spec = L"{TEMP}\\Quorvantis\\temp";
#else
constexpr os_string_view unpack_spec = "{TEMP}/Quorvantis/temp";
#endif

// Shared with the interrupt handler, which runs on a thread of its own. Never destroyed, so an
// interrupt can still use them while the main thread ends the process.
os_string &unpack_directory = *new os_string;
std::atomic<std::intptr_t> &child_process = *new std::atomic<std::intptr_t>(no_child);
// Set once this parent holds the unpack directory: before that it may be another run's.
std::atomic<bool> &cleanup_armed = *new std::atomic<bool>(false);
StopGate &gate = *new StopGate;
// The interrupt passed on to the running child (0 when none was), and the child's end as the main
// thread saw it.
std::atomic<int> &forwarded_signal = *new std::atomic<int>(0);
// Held while the main thread starts the child and records its handle: an interrupt that comes
// while the child starts waits for the handle and is passed on, instead of finding no child and
// ending the parent by the signal while the child, already running, sees nothing of it.
std::mutex &child_start = *new std::mutex;
std::mutex &child_end_mutex = *new std::mutex;
std::condition_variable &child_end = *new std::condition_variable;
bool child_has_ended = false;

void cleanup(unsigned grace_milliseconds = child_grace_milliseconds)
{
    cleanup_unpack_dir(child_process, cleanup_armed, unpack_directory, os::cleanup_actions(),
                       grace_milliseconds);
}

// True when the process is to end by the interrupt; false when the main thread ends it with the
// child's status.
bool on_interrupt(int signal_number)
{
    // A running child gets the interrupt and its grace period to end by itself, so that an
    // application that stops cleanly on it (a quiet run) reports its own status through ours.
    bool forwarded = false;
    {
        const std::lock_guard lock(child_start);
        forwarded = os::forward_interrupt(child_process, signal_number);
    }
    if (forwarded) {
        forwarded_signal = signal_number;
        std::unique_lock lock(child_end_mutex);
        if (child_end.wait_for(lock, std::chrono::milliseconds(child_grace_milliseconds),
                               [] { return child_has_ended; }))
            return false;
        lock.unlock();
        gate.stop();
        cleanup(0); // the grace period is spent
        return true;
    }
    gate.stop();
    cleanup();
    return true;
}

// The interrupt's thread ends the process once its clean-up is done.
[[noreturn]] void wait_for_the_interrupt()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Runs one step that creates something, unless an interrupt is ending the process. A step
// returns false when it stopped early for the interrupt.
template<class Step>
void run_step(Step &&step)
{
    if (!gate.enter())
        wait_for_the_interrupt();
    const bool completed = step();
    gate.leave();
    if (!completed)
        wait_for_the_interrupt();
}

std::vector<PayloadEntry> check_payload(std::span<const unsigned char> payload)
{
    auto entries = read_payload(payload);
    if (!entries)
        os::fail_plain("Error, couldn't find attached data header.");
    return std::move(*entries);
}

// False when an interrupt came before the entry was complete.
bool write_entry(KnownDirectories &directories, const os_string &target, const PayloadEntry &entry)
{
    directories.create_containing_dirs(target); // a missing directory shows in the open below
    os::OutputFile file(os::open_for_writing(target));
    if (!file.is_open())
        os::fail_to_open_for_writing(target);
    std::uint64_t written = 0;
    while (written < entry.size) {
        if (gate.stop_requested())
            return false;
        const auto chunk = static_cast<std::size_t>(
            std::min<std::uint64_t>(entry.size - written, write_chunk_size));
        long error_code = 0;
        if (!file.write(entry.data + written, chunk, error_code))
            os::fail_with_system_error("Error, couldn't unpack file to target path.", error_code);
        written += chunk;
    }
    return true;
}

// A second parent leaves the unpack directory to the run that holds it and stops with
// Windows Installer's "another installation is in progress", which deployment tools know; a
// person who started it sees which installer runs.
[[noreturn]] void stop_for_another_run(const UnpackHolder &holder, bool quiet)
{
    os::report_unpack_directory_in_use(unpack_directory, holder);
    if (!quiet)
        os::show_message(in_use_title, in_use_message(holder));
    std::exit(os::unpack_directory_in_use_status);
}

void unpack(const std::vector<PayloadEntry> &entries, const SystemAccess &system, bool quiet)
{
    KnownDirectories directories(
        [&system] {
            os_string home;
            if (!expand_path_spec(home, LAUNCHER_TEXT("{HOME}"), path_capacity, system))
                os::abort_with_spec(LAUNCHER_TEXT("{HOME}"));
            return home;
        },
        os::create_directory);
    std::optional<UnpackHolder> other_run;
    run_step([&directories, &other_run] {
        os::UnpackClaim claim = os::claim_unpack_directory(unpack_directory);
        if (!claim.claimed) {
            other_run = std::move(claim.holder);
            return true;
        }
        cleanup_armed = true;
        directories.create_directory_cached(unpack_directory);
        return true;
    });
    // Outside the step: an interrupt may end the process while the message is open.
    if (other_run)
        stop_for_another_run(*other_run, quiet);
    for (const PayloadEntry &entry : entries) {
        const os_string target = make_target_path(unpack_directory, entry.name);
        run_step([&] { return write_entry(directories, target, entry); });
    }
}

int launch_and_wait(int argc, os_char **argv)
{
    os::StartedChild child {};
    run_step([&] {
        const std::lock_guard lock(child_start);
        child = os::start_child(argc, argv);
        child_process = child.cleanup_handle;
        return true;
    });
    const int status = os::wait_for_child(child.wait_handle);
    {
        const std::lock_guard lock(child_end_mutex);
        child_has_ended = true;
    }
    child_end.notify_all();
    cleanup();
    if (!gate.close())
        wait_for_the_interrupt();
    // A child that the passed-on signal ended: the parent ends as the signal says, too.
    const int forwarded = forwarded_signal.load();
    if (forwarded != 0 && status == 128 + forwarded)
        os::end_by_signal(forwarded);
    return status;
}

} // namespace

int run_launcher(int argc, os_char **argv)
{
    os::harden_process();
    const SystemAccess system = os::system_access(argc, argv);

    // locate
    const RunMode mode = decide_run_mode(system);
    const bool expanded = expand_path_spec(unpack_directory, unpack_spec, path_capacity, system);
    const std::span<const unsigned char> payload = os::locate_payload();
    if (!expanded)
        os::abort_with_spec(os_string(unpack_spec));
    if (mode == RunMode::parent && !os::install_interrupt_handler(on_interrupt))
        os::fail_plain("Error, failed to register signal handler.");

    // check
    const std::vector<PayloadEntry> entries = check_payload(payload);
    const os_string library_path = make_target_path(unpack_directory, entries.front().name);
    if (mode == RunMode::child) {
        os::check_unpack_directory(unpack_directory);
        os::load_and_run(library_path, unpack_directory, argc, argv);
    }

    // unpack
    unpack(entries, system, is_quiet_run(argc, argv));

    // launch, wait, clean up
    system.set_env(directory_variable, os::launcher_directory());
    if (argc < 1 || argv[0] == nullptr)
        stop_on_limit();
    system.set_env(argv0_variable, argv[0]);
    return launch_and_wait(argc, argv);
}

} // namespace vesk::launcher
