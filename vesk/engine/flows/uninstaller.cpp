// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/uninstaller.h"

#include "vesk/config/config.h"
#include "vesk/engine/flows/threads.h"
#include "vesk/support/diagnostics.h"

#include <stdexcept>

namespace vesk {

using engine_detail::print_line;

namespace {

steps::ElevatedScriptTexts elevated_uninstall_texts()
{
    return {
        .prompt = VeskText::APP_NAME
            + " Uninstaller needs administrator privileges to remove the application.",
        .requesting_line = "[INFO]: Requesting administrator privileges for uninstallation...",
        .success_line = "[INFO]: Successfully completed all admin uninstallation tasks",
        .failed_prefix = "[ERROR]: Admin uninstallation failed: ",
        .cancelled_message = "Uninstallation was cancelled. Administrator privileges are required "
                             "to remove the application.",
        .failure_prefix = "Uninstallation failed: ",
        .error_prefix = "[ERROR]: Error during admin uninstallation: ",
        .invalid_path_message = "Uninstallation failed: Invalid application path.",
        .nothing_to_do_line = "[INFO]: No admin operations required for uninstall.",
    };
}

// Ends a procedure: its last status line, and false.
bool stop_with(const Uninstaller &engine, const QString &status)
{
    engine.emit_status(status);
    return false;
}

QString deletion_failure(const QString &folder)
{
    return "Error Deleting " + folder + ".";
}

} // namespace

Uninstaller::Uninstaller(VeskReporter *linker_, QObject *parent) : VeskBaseManager(linker_, parent)
{ }

Uninstaller::~Uninstaller()
{
    end_run_before_destruction();
}

bool Uninstaller::initialize()
{
    __app_config__ = read_application_config();
    return __app_config__.has_value();
}

DirectoryMap Uninstaller::application_directories() const
{
    const QString install_dir = steps::configured_install_directory(__app_config__);
    return directory_map(installed_layout(LayoutInputs::from_host(os_name, install_dir)), os_name,
                         EngineFlow::uninstall);
}

RunContext Uninstaller::run_context()
{
    return {*this, application_directories(), {}};
}

bool Uninstaller::uninstall_application()
{
    try {
        if (os_name == QLatin1String("Windows") || os_name == QLatin1String("Linux"))
            return __uninstall_application_windows__();
        if (os_name == QLatin1String("Darwin"))
            return __uninstall_application_darwin__();
        return stop_with(*this, QStringLiteral("Unsupported operating system."));
    } catch (const std::exception &error) {
        // Every step guards itself; this catches what no guard expects (a configuration file
        // without an install directory, ...), so that the run still ends with its Finish button.
        const QString text = QString::fromUtf8(error.what());
        print_line("[ERROR]: Error uninstalling: " + text);
        return stop_with(*this, "Error uninstalling " + VeskText::APP_NAME + ": " + text);
    } catch (...) {
        print_line(QStringLiteral("[ERROR]: Error uninstalling: unknown error"));
        return stop_with(*this,
                         "Error uninstalling " + VeskText::APP_NAME
                             + ": an unexpected error "
                               "occurred.");
    }
}

bool Uninstaller::__uninstall_application_windows__()
{
    const bool windows = os_name == QLatin1String("Windows");
    const QString &name = VeskText::APP_NAME;

    if (!initialize())
        return stop_with(*this, QStringLiteral("Error reading application configuration."));
    const RunContext run = run_context();
    if (!steps::path_exists(run.path("app_executable_path")))
        return stop_with(*this, name + " is not installed.");

    emit_status("Uninstalling " + name);
    if (!steps::remove_application_folder(run))
        return stop_with(*this, deletion_failure(run.path("app_executable_dir")));

    emit_status(QStringLiteral("Removing application components"));
    if (!steps::remove_folder(run, "app_component_dir"))
        return stop_with(*this, deletion_failure(run.path("app_component_dir")));

    emit_status(QStringLiteral("Removing desktop shortcut"));
    if (!(windows ? steps::remove_desktop_shortcuts(run)
                  : steps::remove_desktop_entry(run, steps::DesktopEntry::desktop)))
        return stop_with(*this, QStringLiteral("Error removing desktop shortcut."));

    emit_status(QStringLiteral("Removing Start Menu shortcut"));
    if (!(windows ? steps::remove_start_menu_shortcuts(run)
                  : steps::remove_desktop_entry(run, steps::DesktopEntry::start_menu)))
        return stop_with(*this, QStringLiteral("Error removing Start Menu shortcut."));

    if (windows) {
        emit_status(QStringLiteral("Removing registry entries"));
        if (!steps::remove_uninstall_entry(run))
            return stop_with(*this, QStringLiteral("Error removing registry entries"));
    }

    emit_status(name + " uninstalled successfully.");
    return true;
}

bool Uninstaller::__uninstall_application_darwin__()
{
    const QString &name = VeskText::APP_NAME;

    if (!initialize())
        return stop_with(*this, QStringLiteral("Error reading application configuration."));
    const RunContext run = run_context();
    if (!steps::path_exists(run.path("app_executable_path")))
        return stop_with(*this, name + " is not installed.");
    if (!run.path("app_executable_dir").endsWith(name + ".app"))
        return stop_with(*this, "Error uninstalling " + name);

    emit_status("Uninstalling " + name);
    const steps::ElevatedScriptResult elevated = run_elevated_uninstall_script();
    if (!elevated.ok) {
        emit_status(QStringLiteral("Error during uninstallation."));
        print_line("[ERROR]: " + elevated.message);
        return false;
    }
    emit_status(name + " uninstalled successfully.");
    return true;
}

steps::ElevatedScriptResult Uninstaller::run_elevated_uninstall_script()
{
    try {
        const RunContext run = run_context();
        return steps::run_elevated_script(
            run,
            [&run] {
                // rm -rf removes a link as a link: neither path is followed out of its place.
                QStringList commands;
                for (const char *key : {"app_executable_dir", "app_component_dir"}) {
                    const QString folder = run.path(key);
                    if (steps::path_exists(folder))
                        commands << "rm -rf " + steps::shell_word(folder);
                }
                return commands;
            },
            elevated_uninstall_texts());
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        print_line(elevated_uninstall_texts().error_prefix + text);
        return {false, text};
    }
}

// Called on their own, outside a run: each reads the configuration's map anew.

bool Uninstaller::remove_windows_desktop_shortcut()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error deleting the desktop shortcut: ", steps::remove_desktop_shortcuts);
}

bool Uninstaller::remove_windows_start_menu_shortcut()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error removing Start Menu shortcut: ", steps::remove_start_menu_shortcuts);
}

bool Uninstaller::remove_windows_registry_entries()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error removing registry entries: ", steps::remove_uninstall_entry);
}

void Uninstaller::start_uninstall_worker()
{
    if (current_thread)
        return;
    start_run(new VeskUninstallThread(this));
}

void Uninstaller::cancel_uninstall_worker()
{
    cancel_run();
}

void Uninstaller::exit_uninstall_worker()
{
    end_run(EngineFlow::uninstall, true, QString());
}

} // namespace vesk
