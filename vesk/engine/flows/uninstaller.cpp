// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/uninstaller.h"

#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/run/sequence.h"
#include "vesk/engine/steps/entries.h"
#include "vesk/engine/steps/folders.h"
#include "vesk/engine/steps/macos.h"
#include "vesk/engine/steps/record.h"

#include <stdexcept>

namespace vesk {

using namespace sequence;

namespace {

// A reference, so every text below reads the application name itself.
const QString &kName = VeskText::APP_NAME;

// The uninstallation's failure rows: only a status line, which the page keeps showing.
Failure status_only(const QString &line)
{
    // The empty second member leaves the error page without a message, and the missing third
    // member means no diagnostic line; only the status line is shown.
    return {line, {}};
}
const Failure kNoConfiguration
    = status_only(QStringLiteral("Error reading application configuration."));
const Failure kNotInstalled = status_only(kName + " is not installed.");
const Failure kDesktopShortcutFailure
    = status_only(QStringLiteral("Error removing desktop shortcut."));
const Failure kStartMenuFailure
    = status_only(QStringLiteral("Error removing Start Menu shortcut."));
const Failure kRegistryFailure = status_only(QStringLiteral("Error removing registry entries"));
// The configuration names no install directory, or the like.
FailureRow unusable_configuration()
{
    // The row's failure is rebuilt from the step's message. A step failing with "no directory"
    // ends with the status "Error uninstalling <name>: no directory" and the diagnostic "Error
    // uninstalling: no directory", and the page message stays empty.
    return [](const RunContext &, const Failure &step) {
        return Failure {"Error uninstalling " + kName + ": " + step.message,
                        {},
                        "Error uninstalling: " + step.message};
    };
}
// macOS: the privileged part failed; the diagnostic line says why.
FailureRow elevated_uninstallation_failure()
{
    // The status line is fixed; the script's own message goes only to the diagnostic line.
    return [](const RunContext &, const Failure &step) {
        return Failure {QStringLiteral("Error during uninstallation."), {}, step.message};
    };
}

// Unlike the update's texts, these also set invalid_path_message and nothing_to_do_line.
steps::ElevatedScriptTexts elevated_uninstall_texts()
{
    return {
        .prompt = kName + " Uninstaller needs administrator privileges to remove the application.",
        .requesting_line = "Requesting administrator privileges for uninstallation...",
        .success_line = "Successfully completed all admin uninstallation tasks",
        .failed_prefix = "Admin uninstallation failed: ",
        .cancelled_message = "Uninstallation was cancelled. Administrator privileges are required "
                             "to remove the application.",
        .failure_prefix = "Uninstallation failed: ",
        .error_prefix = "Error during admin uninstallation: ",
        .invalid_path_message = "Uninstallation failed: Invalid application path.",
        .nothing_to_do_line = "No admin operations required for uninstall.",
    };
}

Outcome<> elevated_uninstall(const RunContext &run)
{
    // run_elevated_script gets the command list through the lambda, which reads run's layout when
    // it is called.
    return steps::run_elevated_script(
        run,
        [&run] {
            // rm -rf removes a link as a link: neither path is followed out of its place.
            QStringList commands;
            // A folder is listed only when it exists, so there are zero to two commands, and a
            // folder removed by an earlier partial run drops out.
            for (const QString &folder : {run.layout.executable_dir, run.layout.component_dir}) {
                if (steps::path_exists(folder))
                    commands << "rm -rf " + steps::shell_word(folder);
            }
            return commands;
        },
        elevated_uninstall_texts());
}

// Row conditions for uninstall_rows, which split the table by target OS.
bool on_windows(const RunContext &run)
{
    return run.on(TargetOs::Windows);
}

bool on_darwin(const RunContext &run)
{
    return run.on(TargetOs::Darwin);
}

bool not_on_darwin(const RunContext &run)
{
    return !run.on(TargetOs::Darwin);
}

Outcome<> product_is_installed(RunContext &run)
{
    // Installed means the executable path exists. The empty Failure carries no text; the row's
    // ends_with(kNotInstalled) supplies the status line.
    return steps::path_exists(run.layout.executable_path) ? done() : Outcome<>(Failure {});
}

Outcome<> bundle_is_the_product(RunContext &run)
{
    // Guards the privileged rm -rf of executable_dir. With <name> as the application name,
    // "/Applications/<name>.app" passes and "/Applications/Other.app" fails, which ends the run
    // before the script row.
    return run.layout.executable_dir.endsWith(kName + ".app") ? done() : Outcome<>(Failure {});
}

Outcome<> remove_components(RunContext &run)
{
    return steps::remove_folder(run, &InstalledLayout::component_dir);
}

Outcome<> remove_desktop_shortcut(RunContext &run)
{
    // Windows removes its shortcuts. Any other OS that reaches this row, which not_on_darwin
    // limits to non-macOS ones, removes its desktop entry instead.
    return run.on(TargetOs::Windows)
        ? steps::remove_desktop_shortcuts(run)
        : steps::remove_desktop_entry(run, steps::DesktopEntry::desktop);
}

Outcome<> remove_start_menu_shortcut(RunContext &run)
{
    return run.on(TargetOs::Windows)
        ? steps::remove_start_menu_shortcuts(run)
        : steps::remove_desktop_entry(run, steps::DesktopEntry::start_menu);
}

} // namespace

// Reports status only, matching the uninstall worker, which forwards status_signal alone.
Uninstaller::Uninstaller(std::shared_ptr<const Configuration> configuration, VeskReporter *linker_,
                         QObject *parent)
    : VeskBaseManager(std::move(configuration), linker_, EngineFlow::uninstall, {Report::status},
                      parent)
{ }

Uninstaller::~Uninstaller()
{
    end_run_before_destruction();
}

bool Uninstaller::initialize()
{
    // Each call rereads the file and overwrites app_config, leaving it empty when the read fails,
    // so every run starts from the file as it is at that moment.
    app_config = ConfigurationFile(configuration(), diagnostics()).read();
    return app_config.has_value();
}

InstalledLayout Uninstaller::layout() const
{
    // Throws rather than returning a failure, so application_directories also throws when the
    // configuration names no install directory.
    const Outcome<QString> install_dir = configured_install_directory(app_config);
    if (!install_dir)
        throw std::runtime_error(install_dir.failure().message.toStdString());
    return installed_layout(configuration(),
                            LayoutInputs::from_host(target_os(), install_dir.value()));
}

DirectoryMap Uninstaller::application_directories() const
{
    return directory_map(layout(), target_os(), EngineFlow::uninstall);
}

Outcome<> Uninstaller::run_elevated_uninstall_script()
{
    RunContext run = run_context();
    // Builds the layout here instead of calling layout(). A configuration without an install
    // directory then gives a diagnostic line and a failed Outcome instead of an exception.
    const Outcome<QString> install_dir = configured_install_directory(app_config);
    if (!install_dir) {
        diagnostics().error(elevated_uninstall_texts().error_prefix
                            + install_dir.failure().message);
        return install_dir.failure();
    }
    run.layout = installed_layout(configuration(),
                                  LayoutInputs::from_host(target_os(), install_dir.value()));
    return elevated_uninstall(run);
}

RunResult Uninstaller::uninstall_application()
{
    RunContext run = run_context();
    try {
        // run_rows works through the table in order, and the first failing row's failure goes to
        // ended_by, which turns it into the result. Success carries an empty message.
        if (const Outcome<> removed = run_rows(run, uninstall_rows()); !removed)
            return ended_by(run, removed.failure());
        return RunResult::success(QString());
    } catch (const std::exception &error) {
        // Every step guards itself; this catches what no guard expects, so that the run still
        // ends with its Finish button.
        const QString text = QString::fromUtf8(error.what());
        // Both lines carry the exception's text; the failure result's message stays empty, as it
        // does for a failed row.
        diagnostics().error("Error uninstalling: " + text);
        run.status("Error uninstalling " + kName + ": " + text);
        return RunResult::failure(QString());
    }
}

// What is installed; then the bundle through the privileged script (macOS), or the folders,
// shortcuts or desktop entries and the uninstall entry (Windows).
std::vector<Row> Uninstaller::uninstall_rows()
{
    // Rows run in order. The configuration is read, read_installation works from it, and only
    // after that do product_is_installed and the OS's rows read run.layout. On macOS the bundle
    // check comes before the privileged removal, and the last row holds only the success status
    // line.
    return {
        {{},
         [this](RunContext &) { return initialize() ? done() : Outcome<>(Failure {}); },
         ends_with(kNoConfiguration)},
        {{},
         [this](RunContext &run) { return steps::read_installation(run, app_config); },
         unusable_configuration()},
        {{}, product_is_installed, ends_with(kNotInstalled)},
        // macOS: a bundle of another name is not the product's to remove.
        {{},
         bundle_is_the_product,
         ends_with(status_only("Error uninstalling " + kName)),
         0,
         on_darwin},
        {{status("Uninstalling " + kName)},
         elevated_uninstall,
         elevated_uninstallation_failure(),
         0,
         on_darwin},
        {{status("Uninstalling " + kName)},
         steps::remove_application_folder,
         as_the_step_says(),
         0,
         not_on_darwin},
        {{status(QStringLiteral("Removing application components"))},
         remove_components,
         as_the_step_says(),
         0,
         not_on_darwin},
        {{status(QStringLiteral("Removing desktop shortcut"))},
         remove_desktop_shortcut,
         ends_with(kDesktopShortcutFailure),
         0,
         not_on_darwin},
        {{status(QStringLiteral("Removing Start Menu shortcut"))},
         remove_start_menu_shortcut,
         ends_with(kStartMenuFailure),
         0,
         not_on_darwin},
        {{status(QStringLiteral("Removing registry entries"))},
         steps::remove_uninstall_entry,
         ends_with(kRegistryFailure),
         0,
         on_windows},
        {{status(kName + " uninstalled successfully.")}},
    };
}

void Uninstaller::start_uninstall_worker()
{
    // Unlike the update's start, it passes no success or failure lines.
    start_run([this] { return uninstall_application(); }, {});
}

void Uninstaller::cancel_uninstall_worker()
{
    cancel_run();
}

} // namespace vesk
