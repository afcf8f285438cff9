// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/entries.h"

#include "vesk/engine/steps/folders.h"
#include "vesk/platform/files.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <QDate>

#include <filesystem>
#include <system_error>

namespace vesk::steps {

namespace {

platform::ShellLink product_link(const RunContext &run, const QString &link_path)
{
    // The icon is given as "path,index", the Windows shell form; ",0" picks the first icon in the
    // file. The working folder is the executable's folder.
    return {link_path.toStdString(), run.layout.executable_path.toStdString(),
            VeskText::APP_NAME.toStdString(), (run.layout.installed_ico_path + ",0").toStdString(),
            run.layout.executable_dir.toStdString()};
}

// Ends a step that failed with a reason: its error line, and a failure.
Failure failed(const RunContext &run, const QString &prefix, const std::string &reason)
{
    // The reason goes only into the error line; the returned Failure is empty and adds nothing to
    // it.
    run.error(prefix + QString::fromStdString(reason));
    return {};
}

// Removes a file if it is there; the reason when it cannot.
std::optional<std::string> remove_if_there(const QString &path)
{
    // A file that is already absent counts as removed: both cases return nullopt.
    if (!path_exists(path))
        return std::nullopt;
    const platform::Result removed = platform::remove_file(path.toStdString());
    if (!removed)
        return removed.error;
    return std::nullopt;
}

} // namespace

Outcome<> write_uninstall_entry(const RunContext &run, InstallDate install_date)
{
    const InstalledLayout &layout = run.layout;
    platform::UninstallEntry entry;
    entry.display_name = VeskText::APP_NAME.toStdString();
    // An unknown application version is written as an empty string.
    entry.display_version = run.versions.application.value_or(QString()).toStdString();
    entry.install_location = layout.executable_dir.toStdString();
    entry.publisher = VeskText::PUBLISHER.toStdString();
    entry.installer_path = layout.installer_path.toStdString();
    entry.display_icon = layout.installed_ico_path.toStdString();
    // The estimated size is the sum of the three folders in kilobytes, narrowed to 32 bits.
    entry.estimated_size_kb
        = static_cast<std::uint32_t>(get_folder_size_kb(layout.install_dir, run.diagnostics)
                                     + get_folder_size_kb(layout.component_dir, run.diagnostics)
                                     + get_folder_size_kb(layout.user_data_dir, run.diagnostics));
    // Only InstallDate::write sets the date, as yyyyMMdd of today's local date; otherwise the
    // field is left unset in the entry written.
    if (install_date == InstallDate::write)
        entry.install_date
            = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    entry.about_url = run.configuration.server.about_url.toStdString();
    const platform::Result result = run.platform.write_registry_values(
        layout.registry_key_path.toStdString(), platform::uninstall_entry_values(entry));
    if (!result)
        return failed(run, "Error creating registry entries: ", result.error);
    run.info(QStringLiteral("Created registry entries."));
    return done();
}

Outcome<> create_start_menu_shortcut(const RunContext &run)
{
    // The per-user Start Menu folder is deleted first, so that only the all-users folder holds the
    // shortcut. The result of creating that folder is not checked; a failure shows up when the
    // link is created.
    if (path_exists(run.layout.user_start_menu_directory))
        delete_directory(run.layout.user_start_menu_directory, run.diagnostics);
    create_directory(run.layout.public_start_menu_directory, run.diagnostics);
    const QString link_path = run.layout.public_start_menu_shortcut;
    const platform::Result result = run.platform.create_shell_link(product_link(run, link_path));
    if (!result)
        return failed(run, "Error creating Start Menu shortcut: ", result.error);
    run.info("Created Start Menu shortcut for all users: " + link_path);
    return done();
}

Outcome<> create_desktop_shortcut(const RunContext &run)
{
    std::error_code removed;
    // The error code stays clear when there is no per-user shortcut, so only a failed removal
    // stops the step before the all-users shortcut is made.
    if (path_exists(run.layout.user_desktop_shortcut))
        std::filesystem::remove(host_path(run.layout.user_desktop_shortcut), removed);
    if (removed)
        return failed(run, "Error creating desktop shortcut: ",
                      utf8_path(host_path(run.layout.user_desktop_shortcut)) + ": "
                          + removed.message());
    const QString link_path = run.layout.public_desktop_shortcut;
    const platform::Result result = run.platform.create_shell_link(product_link(run, link_path));
    if (!result)
        return failed(run, "Error creating desktop shortcut: ", result.error);
    run.info("Created desktop shortcut for all users: " + link_path);
    return done();
}

Outcome<> write_desktop_entry(const RunContext &run, DesktopEntry which)
{
    const bool start_menu = which == DesktopEntry::start_menu;
    const QString entry_path = start_menu ? run.layout.start_menu_entry : run.layout.desktop_entry;
    // The entry's parent folder is made first, because it may not exist yet in a fresh home
    // folder.
    create_directory(parent_of(entry_path, run.os), run.diagnostics);
    platform::DesktopEntry entry;
    entry.file_path = entry_path.toStdString();
    entry.name = VeskText::APP_NAME.toStdString();
    entry.comment = "Image restoration by " + VeskText::PUBLISHER.toStdString();
    entry.exec = run.layout.executable_path.toStdString();
    entry.icon = run.layout.installed_icon_path.toStdString();
    entry.working_directory = run.layout.executable_dir.toStdString();
    entry.installer_path = run.layout.installer_path.toStdString();
    const platform::Result result = run.platform.write_desktop_entry(entry);
    if (!result)
        return failed(run,
                      start_menu ? QStringLiteral("Error creating Start Menu shortcut: ")
                                 : QStringLiteral("Error creating desktop shortcut: "),
                      result.error);
    run.info((start_menu ? QStringLiteral("Created Start Menu shortcut: ")
                         : QStringLiteral("Created desktop shortcut: "))
             + entry_path);
    return done();
}

Outcome<> remove_desktop_shortcuts(const RunContext &run)
{
    // Both the all-users and the per-user shortcut are removed; the first one that cannot be
    // removed ends the step.
    for (const QString &shortcut :
         {run.layout.public_desktop_shortcut, run.layout.user_desktop_shortcut}) {
        if (!path_exists(shortcut))
            continue;
        if (const auto error = remove_if_there(shortcut))
            return failed(run, "Error deleting the desktop shortcut: ", *error);
        run.info("Deleted desktop shortcut: " + shortcut);
    }
    return done();
}

Outcome<> remove_start_menu_shortcuts(const RunContext &run)
{
    // The two folders are deleted with ||, so when the all-users folder cannot be deleted, the
    // per-user folder is not tried.
    if (!delete_directory(run.layout.public_start_menu_directory, run.diagnostics)
        || !delete_directory(run.layout.user_start_menu_directory, run.diagnostics))
        return Failure {};
    return done();
}

Outcome<> remove_uninstall_entry(const RunContext &run)
{
    const platform::Result removed
        = run.platform.delete_registry_key(run.layout.registry_key_path.toStdString());
    if (!removed)
        return failed(run, "Error removing registry entries: ", removed.error);
    // A key that was already absent is still a success: only a warning is logged, so an uninstall
    // can go on.
    if (removed.not_found)
        run.warning(QStringLiteral("Registry entries not found."));
    else
        run.info(QStringLiteral("Removed registry entries from HKEY_LOCAL_MACHINE."));
    return done();
}

Outcome<> remove_desktop_entry(const RunContext &run, DesktopEntry which)
{
    const bool start_menu = which == DesktopEntry::start_menu;
    const QString entry = start_menu ? run.layout.start_menu_entry : run.layout.desktop_entry;
    // A missing entry ends the step successfully with no line logged.
    if (!path_exists(entry))
        return done();
    if (const auto error = remove_if_there(entry))
        return failed(run,
                      start_menu ? QStringLiteral("Error deleting the Start Menu shortcut: ")
                                 : QStringLiteral("Error deleting the desktop shortcut: "),
                      *error);
    run.info((start_menu ? QStringLiteral("Deleted Start Menu shortcut: ")
                         : QStringLiteral("Deleted desktop shortcut: "))
             + entry);
    return done();
}

} // namespace vesk::steps
