// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The steps that the install, update and uninstall sequences are made of, as functions over one
// run context: the engine (its reports, platform, progress and cancel flag, OS name), the
// directory map read once when the run starts, and the versions it installs. A sequence is a
// short list of these steps with its own status lines and failure rows.

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/release/components.h"
#include "vesk/support/diagnostics.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

namespace vesk {

struct RunContext
{
    VeskBaseManager &engine;
    DirectoryMap directories;
    ComponentVersions versions;

    // The path of a key of the map; throws std::out_of_range for a key the map lacks.
    QString path(const char *key) const;
    QString path(const QString &key) const { return directories[key]; }
    // Joins with the separator of the engine's OS.
    QString join(std::initializer_list<QString> parts) const;
    const QString &os_name() const { return engine.os_name; }
    bool on(const char *os) const { return engine.os_name == QLatin1String(os); }
};

namespace steps {

// A failing step of a sequence: the status line it emits (none when empty), a diagnostic line
// (none when empty) and the message of the result record that ends the run.
struct StepFailure
{
    QString status;
    QString message;
    QString diagnostic = {};
};
// Ends the run with the failure's result; its lines only when the run was not cancelled.
RunResult fail(const VeskBaseManager &engine, const StepFailure &failure);

// A step called on its own, outside a sequence (the engines' operations of the same names): its
// context is read now, and an error in reading it (no versions yet, no configuration) fails the
// step after the step's own diagnostic line. False on failure; a step without a result only
// runs.
template<typename MakeContext, typename Step>
bool run_alone(const MakeContext &make_context, const QString &diagnostic_prefix, const Step &step)
{
    try {
        if constexpr (std::is_void_v<decltype(step(make_context()))>) {
            step(make_context());
            return true;
        } else {
            return step(make_context());
        }
    } catch (const std::exception &error) {
        engine_detail::print_line(diagnostic_prefix + QString::fromUtf8(error.what()));
    }
    return false;
}

// Whether a path exists, a dangling link included.
bool path_exists(const QString &path);
// The parent of a path written with the separator of os_name; empty for a bare name.
QString parent_of(const QString &path, const QString &os_name);

// Creates each folder of the map (with its parents); the results are not checked, as a folder
// that is missing shows up as the failure of the step that writes into it.
void create_folders(const RunContext &run, std::initializer_list<const char *> keys);

// Stops the running product and pauses 0.5 s: on Linux the processes of this installation's
// executable, elsewhere every process of the product's image name (taskkill, pkill). Never
// fails the run: "no such process" is the usual answer.
void stop_product(const RunContext &run);

// Downloads a component's archive of run.versions to its path in the map. An error thrown on
// the way counts as a failed download (after its diagnostic line).
bool download_component(const RunContext &run, Component component);

// What an extraction replaces, and how.
struct ExtractRule
{
    const char *destination_key;
    // A folder removed as a whole before extracting (nullptr: none); only when it exists and,
    // with only_if_named_publisher, only when it is a folder of the publisher's own name.
    const char *replaced_key = nullptr;
    bool only_if_named_publisher = false;
    bool create_destination = false;
    // A failed extraction must leave the previous files working: the replaced folder and the
    // archive's top-level entries already in the destination are moved aside (renamed within
    // their parent) instead of deleted, and removed only once the extraction has succeeded; on
    // failure the partial extraction is removed and they are moved back.
    bool keep_previous_until_done = false;
};
// Extracts a component's downloaded archive (deleting it after success).
bool extract_component(const RunContext &run, Component component, const ExtractRule &rule);
// The previous copies that replacements left beside the product's files because they could not
// be removed yet (a file in use: the running installer copy, on Windows).
std::vector<std::filesystem::path> previous_copies(const RunContext &run);
// Removes them, never following a link inside; one that still cannot go only warns.
void remove_previous_copies(const RunContext &run);

// The uninstall entry of Windows' list of programs. An update keeps the date of the first
// installation.
enum class InstallDate { write, keep };
bool write_uninstall_entry(const RunContext &run, InstallDate install_date);
// The all-users shell links (Windows); per-user ones of the product are removed first.
bool create_start_menu_shortcut(const RunContext &run);
bool create_desktop_shortcut(const RunContext &run);
// The desktop entries (Linux), with the installer copy's Update and Uninstall actions.
enum class DesktopEntry { start_menu, desktop };
bool write_desktop_entry(const RunContext &run, DesktopEntry which);
// Makes the product's folder in ProgramData (the parent of the binaries folder) and the
// publisher's folder above it belong to administrators, before anything is written below them
// (Windows; nothing to do elsewhere). They hold the installer copy that the uninstall entry runs
// elevated, in a location where every user may create folders.
bool protect_shared_folders(const RunContext &run);
// What an uninstall removes, in its order. Each is done when there is nothing left to remove,
// so a run after a partial failure goes on where that one stopped. Folders go through
// delete_directory: links in them are removed as links, never followed.
// The application folder (the archive's folder below the install directory), only when its
// name is the product's: the install directory comes from the configuration file.
bool remove_application_folder(const RunContext &run);
// The folder of a key of the map.
bool remove_folder(const RunContext &run, const char *key);
// The desktop shell links (Windows), all users' then the user's own.
bool remove_desktop_shortcuts(const RunContext &run);
// The Start Menu folders (Windows), all users' then the user's own; the second only after the
// first is gone.
bool remove_start_menu_shortcuts(const RunContext &run);
// The uninstall entry (Windows); one already gone only warns.
bool remove_uninstall_entry(const RunContext &run);
// A desktop entry (Linux).
bool remove_desktop_entry(const RunContext &run, DesktopEntry which);

// The install directory that a configuration file records; throws std::runtime_error when
// there is none.
QString configured_install_directory(const std::optional<nlohmann::ordered_json> &config);

// The Users read-and-run grant on the install folder (Windows); nothing to grant elsewhere.
bool grant_permissions(const RunContext &run);
// The configuration file of a new installation: the versions and the install directory.
bool export_configuration(const RunContext &run);
// Deletes the downloaded archives that are still there; a failure only warns.
void remove_archives(const RunContext &run);
// Starts the installed product in the user's context (GUI thread).
void launch_product(const RunContext &run);

// The privileged part of a macOS sequence: one script of shell lines run by osascript with
// administrator rights, after the system has asked the user. The texts differ per flow.
struct ElevatedScriptTexts
{
    QString prompt = {}; // shown by the system's password dialog
    QString requesting_line = {}; // "[INFO]: Requesting administrator privileges for ..."
    QString success_line = {}; // "[INFO]: Successfully completed all admin ... tasks"
    QString failed_prefix = {}; // "[ERROR]: Admin ... failed: " + the error text
    QString cancelled_message = {}; // the user refused
    QString failure_prefix = {}; // "... failed: " + the error text
    QString error_prefix = {}; // "[ERROR]: Error during admin ...: " + the error text
    QString invalid_path_message = {}; // empty: the violated rule itself is the message
    QString nothing_to_do_line = {}; // empty: an empty script is run like any other
};
struct ElevatedScriptResult
{
    bool ok = false;
    QString message;
};
// Checks that "app_executable_dir" is a bundle (".app"), then runs the lines that
// build_commands returns (called after the check).
ElevatedScriptResult run_elevated_script(const RunContext &run,
                                         const std::function<QStringList()> &build_commands,
                                         const ElevatedScriptTexts &texts);
// One shell word that the shell takes literally, whatever the text holds.
QString shell_word(const QString &text);

} // namespace steps
} // namespace vesk
