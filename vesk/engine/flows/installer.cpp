// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/installer.h"

#include "vesk/engine/flows/flow_texts.h"
#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/run/sequence.h"
#include "vesk/engine/steps/components.h"
#include "vesk/engine/steps/disk.h"
#include "vesk/engine/steps/entries.h"
#include "vesk/engine/steps/folders.h"
#include "vesk/engine/steps/macos.h"
#include "vesk/engine/steps/product.h"
#include "vesk/engine/steps/record.h"

#include <QDate>

#include <stdexcept>

namespace vesk {

using namespace sequence;
using flows::kDownloadAdvice;

namespace {

// Runs a fresh installation as row tables handed to run_rows. Each row names the actions shown
// before its step (status text, spinner, bar), the step, the failure row that turns a step's
// failure into the run's end, how many progress steps it reports and, on one row, a condition.
// Windows and Linux share standard_rows, where each archive is extracted right after its download.
// macOS fetches all three archives first, extracts the binaries itself and lets one privileged
// script place the application and the models. install_application sets the layout and the earlier
// record before the rows, and a disk-full end removes what was extracted.
const QString &kName = VeskText::APP_NAME;

// The installation's failure rows: the status line it ends with, and the message of the error
// page.
const Failure kInitializationFailure {QStringLiteral("Error initializing installer."),
                                      QStringLiteral("Error initializing installer.")};
// Each pair is the status line first and the error page's message second; the download messages
// append the shared download advice.
const Failure kFoldersFailure {
    QStringLiteral("Error creating application folders."),
    QStringLiteral("Unable to create the application folders, Installer may not have the "
                   "necessary permissions.")};
const Failure kApplicationDownloadFailure {QStringLiteral("Error downloading the application."),
                                           QStringLiteral("Unable to download the application")
                                               + kDownloadAdvice};
const Failure kApplicationExtractionFailure {
    QStringLiteral("Error Installing the application."),
    QStringLiteral("Unable to install the application, please check whether the Installer has "
                   "the necessary permissions to install to the specified directory.")};
const Failure kModelsDownloadFailure {QStringLiteral("Error downloading application models."),
                                      QStringLiteral("Unable to download the models")
                                          + kDownloadAdvice};
const Failure kModelsExtractionFailure {
    QStringLiteral("Error Installing Application Models."),
    QStringLiteral("Unable to install the models, Installer may not have the necessary "
                   "permissions.")};
const Failure kBinariesDownloadFailure {QStringLiteral("Error downloading application binaries."),
                                        QStringLiteral("Unable to download the binaries")
                                            + kDownloadAdvice};
const Failure kBinariesExtractionFailure {
    QStringLiteral("Error Installing Application Binaries."),
    QStringLiteral("Unable to install the binaries, Installer may not have the necessary "
                   "permissions.")};
const Failure kConfigurationFailure {
    QStringLiteral("Error exporting application configuration to file."),
    QStringLiteral("Unable to export application configuration to file, Installer may not have "
                   "the necessary permissions.")};
const Failure kPermissionsFailure {
    QStringLiteral("Warning: Unable to set user permissions on installation folder."),
    QStringLiteral("Unable to set user permissions on installation folder, Installer may not "
                   "have the necessary permissions.")};
const Failure kRegistryFailure {
    QStringLiteral("Error creating registry entries."),
    QStringLiteral("Unable to create registry entries, Installer may not have the necessary "
                   "permissions.")};
const Failure kStartMenuFailure {
    QStringLiteral("Error creating Start Menu shortcut."),
    QStringLiteral("Unable to create Start Menu shortcut, Installer may not have the necessary "
                   "permissions.")};
const Failure kDesktopFailure {
    QStringLiteral("Error creating Desktop shortcut."),
    QStringLiteral("Unable to create Desktop shortcut, Installer may not have the necessary "
                   "permissions.")};
// A folder the installation writes to cannot be written; the step says which and why.
FailureRow unwritable_folder_failure()
{
    // Unlike the fixed rows, this one builds its message from the step's failure under a fixed
    // status line: a step message of "access denied" gives "Unable to install " + kName + ":
    // access denied. Please choose another folder or check its permissions."
    return [](const RunContext &, const Failure &step) {
        return Failure {QStringLiteral("Error writing to the installation folders."),
                        "Unable to install " + kName + ": " + step.message
                            + ". Please choose another folder or check its permissions."};
    };
}
// macOS: the privileged part failed; the diagnostic line says why.
FailureRow elevated_installation_failure()
{
    // The version comes from the run's versions, which the initialize row has set before this row
    // is reached; the step's message goes into the third field, the diagnostic line, while the
    // page shows only "Elevated installation failed".
    return [](const RunContext &run, const Failure &step) {
        return Failure {"Error during installation of " + kName + " - " + *run.versions.application
                            + ".",
                        QStringLiteral("Elevated installation failed"), step.message};
    };
}

steps::ElevatedScriptTexts elevated_installation_texts()
{
    return {
        .prompt = kName
            + " Installer needs administrator privileges to install the application and AI "
              "models.",
        .requesting_line = "Requesting administrator privileges for installation...",
        .success_line = "Successfully completed all admin installation tasks",
        .failed_prefix = "Admin installation failed: ",
        .cancelled_message = "Installation was cancelled. Administrator privileges are required to "
                             "install the application.",
        .failure_prefix = "Installation failed: ",
        .error_prefix = "Error during admin installation: ",
    };
}

// A fresh installation replaces the application's own folder and the component directory as
// a whole. The install directory, by default the publisher's folder, may hold the publisher's
// other products and the user's files: of the rest of it only what the archive names and what
// the previous installation's record names is replaced. The binaries directory keeps what the
// archive does not name.
const steps::ExtractRule kApplicationExtraction {.destination = &InstalledLayout::install_dir,
                                                 .replaced = &InstalledLayout::executable_dir,
                                                 .shared_destination = true,
                                                 .create_destination = true};
const steps::ExtractRule kModelsExtraction {.destination = &InstalledLayout::component_dir,
                                            .replaced = &InstalledLayout::component_dir,
                                            .create_destination = true};
// No replaced folder and no creation flag: the binaries directory already exists, since
// prepare_folders creates it on every system before any extraction.
const steps::ExtractRule kBinariesExtraction {.destination = &InstalledLayout::binaries_dir};

// What the installation fetches and where it goes, in its order: the free space is checked for
// it before anything is fetched.
const std::vector<steps::PlannedComponent> kInstalledComponents {
    {Component::application, &InstalledLayout::install_dir},
    {Component::models, &InstalledLayout::component_dir},
    {Component::binaries, &InstalledLayout::binaries_dir},
};

// Once the versions and their records are known, before the first download.
Step check_free_space(steps::DownloadOrder order)
{
    // The order tells the shared check how downloads and extractions interleave: standard_rows
    // extract each archive right after its download, while darwin_rows fetch all three before
    // extracting any.
    return [order](RunContext &run) {
        return steps::check_free_space(run, kInstalledComponents, order);
    };
}

Text application_version_after(QString before)
{
    // Evaluated when the row is shown, not when the table is built, so it reads the version the
    // initialize row has just put into the run: with before "Downloading " + kName + " - " and
    // version 2.1 it gives that text followed by 2.1.
    return [before](const RunContext &run) {
        return before + *run.versions.application;
    };
}
Text bracketed_version(QString before, Component component)
{
    // Deferred in the same way; the component's version is bracketed, so models version 1.4 gives
    // "Downloading AI Models [1.4]".
    return [before, component](const RunContext &run) {
        return before + "[" + *component_version(run.versions, component) + "]";
    };
}
QString success_message(const RunContext &run)
{
    // Used both as the rows' last status line and as the message of a successful RunResult.
    return kName + " - " + *run.versions.application + " installed successfully.";
}

// Reads nothing out: a fresh installation needs no earlier one.
class Discarded : public DiagnosticSink
{
public:
    void line(const QString &) override { }
};

// What an earlier installation in the same install directory recorded of its files.
std::map<Component, InstalledFiles> earlier_record(const RunContext &run)
{
    // A missing or unreadable configuration file is normal before a first installation, so its
    // diagnostic lines go to a sink that drops them.
    Discarded discarded;
    const std::optional<nlohmann::ordered_json> config
        = ConfigurationFile(run.configuration, discarded).read();
    const Outcome<QString> install_dir = configured_install_directory(config);
    // No configured directory, or one other than this run's install directory, gives an empty
    // record: a record kept for another folder does not decide what is replaced in this one.
    if (!install_dir || install_dir.value() != run.layout.install_dir)
        return {};
    return read_all_installed_files(*config);
}

// Nothing is written below the shared folders before they belong to administrators.
Outcome<> prepare_folders(RunContext &run)
{
    // Protection comes first, and its failure carries no message of its own, so kFoldersFailure
    // supplies the messages; only after it are the user's data, binaries and temporary folders
    // created.
    if (!steps::protect_shared_folders(run))
        return Failure {};
    steps::create_folders(run,
                          {&InstalledLayout::user_data_dir, &InstalledLayout::binaries_dir,
                           &InstalledLayout::user_temp_dir});
    return done();
}

Outcome<> finalize(RunContext &run)
{
    // Comes after every extraction and the configuration export, so the downloaded archives are no
    // longer needed; it has no failure row and always reports done.
    steps::remove_archives(run);
    return done();
}

// Windows and Linux share one shape: registry entry and shell links on Windows, desktop entries
// on Linux.
std::vector<Row> standard_rows(const Step &initialize)
{
    // Only the registry row carries this condition; the shortcut rows run on both systems and
    // choose between shell links and desktop entries inside their own steps.
    const auto on_windows = [](const RunContext &run) {
        return run.on(TargetOs::Windows);
    };
    // The writability check comes first, so an unwritable folder is reported before any versions
    // are fetched. The free-space check follows initialize because it needs the versions, and the
    // folders are prepared only after it. The trailing number is how many progress steps a row
    // reports.
    return {
        {{show_spinner}, steps::check_installation_writable, unwritable_folder_failure()},
        {{}, initialize, ends_with(kInitializationFailure)},
        {{},
         check_free_space(steps::DownloadOrder::each_before_its_extraction),
         as_the_step_says()},
        {{}, prepare_folders, ends_with(kFoldersFailure)},
        {{hide_spinner}},
        {{status(application_version_after("Downloading " + kName + " - ")), clear_bar},
         steps::download_step(Component::application),
         ends_with(kApplicationDownloadFailure),
         1},
        {{status(application_version_after("Installing " + kName + " - ")), clear_bar},
         steps::extract_step(Component::application, kApplicationExtraction),
         ends_with(kApplicationExtractionFailure),
         1},
        {{status(bracketed_version("Downloading AI Models ", Component::models)), clear_bar},
         steps::download_step(Component::models),
         ends_with(kModelsDownloadFailure),
         1},
        {{status(bracketed_version("Installing AI Models ", Component::models)), clear_bar},
         steps::extract_step(Component::models, kModelsExtraction),
         ends_with(kModelsExtractionFailure),
         1},
        {{status(bracketed_version("Downloading Application Binaries ", Component::binaries)),
          clear_bar},
         steps::download_step(Component::binaries),
         ends_with(kBinariesDownloadFailure),
         1},
        {{status(QStringLiteral("Installing Application Binaries")), clear_bar},
         steps::extract_step(Component::binaries, kBinariesExtraction),
         ends_with(kBinariesExtractionFailure),
         1},
        {{status(QStringLiteral("Writing Application Configuration"))},
         steps::export_configuration,
         ends_with(kConfigurationFailure)},
        {{show_spinner, status(QStringLiteral("Setting User Permissions"))},
         steps::grant_permissions,
         ends_with(kPermissionsFailure)},
        {{status(QStringLiteral("Creating registry entries"))},
         [](RunContext &run) {
             // A fresh installation writes its install date into the uninstall entry.
             return steps::write_uninstall_entry(run, steps::InstallDate::write);
         },
         ends_with(kRegistryFailure),
         0,
         on_windows},
        {{status(QStringLiteral("Creating Start Menu shortcut"))},
         [](RunContext &run) {
             // On Linux the Start Menu shortcut is a desktop entry of the start_menu kind; the
             // Desktop row below does the same with the desktop kind.
             return run.on(TargetOs::Windows)
                 ? steps::create_start_menu_shortcut(run)
                 : steps::write_desktop_entry(run, steps::DesktopEntry::start_menu);
         },
         ends_with(kStartMenuFailure)},
        {{status(QStringLiteral("Creating Desktop shortcut"))},
         [](RunContext &run) {
             return run.on(TargetOs::Windows)
                 ? steps::create_desktop_shortcut(run)
                 : steps::write_desktop_entry(run, steps::DesktopEntry::desktop);
         },
         ends_with(kDesktopFailure)},
        {{status(QStringLiteral("Finalizing installation"))}, finalize},
        {{hide_spinner, status(Text(success_message))}},
    };
}

// macOS: the bundle and the models go to system locations through one privileged script; the
// binaries folder is the user's own.
std::vector<Row> darwin_rows(const Step &initialize)
{
    // Built when the script runs, not when the table is made, because the archive paths and the
    // layout come from the run. Every path goes through shell_word, so a path with spaces stays
    // one word. The script removes executable_dir and component_dir before extracting, only
    // creates install_dir because that folder may be shared, then gives both folders to root:admin
    // with mode 755 and makes the executable runnable.
    const auto commands = [](const RunContext &run) {
        const InstalledLayout &at = run.layout;
        auto word = [](const QString &path) {
            return steps::shell_word(path);
        };
        const QString application_zip = word(run.archive_path(Component::application));
        const QString models_zip = word(run.archive_path(Component::models));
        return QStringList {
            "mkdir -p " + word(at.install_dir),
            "rm -rf " + word(at.executable_dir),
            "rm -rf " + word(at.component_dir),
            "mkdir -p " + word(at.component_dir),
            "ditto -xk --rsrc " + application_zip + " " + word(at.install_dir),
            "ditto -xk --rsrc " + models_zip + " " + word(at.component_dir),
            "chown -R root:admin " + word(at.executable_dir),
            "chmod -R 755 " + word(at.executable_dir),
            "chmod +x " + word(at.executable_path),
            "chown -R root:admin " + word(at.component_dir),
            "chmod -R 755 " + word(at.component_dir),
        };
    };
    // All three downloads come before any extraction, matching the free-space order given here;
    // the binaries are extracted without privileges, the application and the models in one
    // privileged row that reports two steps.
    return {
        {{show_spinner}, steps::check_installation_writable, unwritable_folder_failure()},
        {{}, initialize, ends_with(kInitializationFailure)},
        {{}, check_free_space(steps::DownloadOrder::all_before_extracting), as_the_step_says()},
        {{}, prepare_folders, ends_with(kFoldersFailure)},
        {{pause(flows::kSpinnerPause), hide_spinner}},
        {{status(application_version_after("Downloading " + kName + " - ")), clear_bar},
         steps::download_step(Component::application),
         ends_with(kApplicationDownloadFailure),
         1},
        {{status(bracketed_version("Downloading AI Models ", Component::models)), clear_bar},
         steps::download_step(Component::models),
         ends_with(kModelsDownloadFailure),
         1},
        {{status(bracketed_version("Downloading Application Binaries ", Component::binaries)),
          clear_bar},
         steps::download_step(Component::binaries),
         ends_with(kBinariesDownloadFailure),
         1},
        {{},
         [](RunContext &run) -> Outcome<> {
             // The installer copy is removed before the binaries are extracted and made runnable
             // again afterwards; a failed extraction returns an empty failure, so
             // kBinariesExtractionFailure supplies the messages.
             steps::remove_installer_copy(run);
             if (!run.extractor.extract_with_ditto(run.archive_path(Component::binaries),
                                                   run.layout.binaries_dir, true, run.events))
                 return Failure {};
             steps::make_installer_copy_runnable(run);
             return done();
         },
         ends_with(kBinariesExtractionFailure),
         1},
        {{status(application_version_after("Installing " + kName + " - ")), clear_bar,
          show_spinner},
         [commands](RunContext &run) -> Outcome<> {
             // A failed script's outcome is returned unchanged, so elevated_installation_failure
             // receives its message for the diagnostic line.
             Outcome<> installed = steps::run_elevated_script(
                 run, [&run, &commands] { return commands(run); }, elevated_installation_texts());
             if (!installed)
                 return installed;
             // The application and the models, extracted by the script.
             run.events.step_completed();
             run.events.step_completed();
             return done();
         },
         elevated_installation_failure(),
         2},
        {{status(QStringLiteral("Writing Application Configuration"))},
         steps::export_configuration,
         ends_with(kConfigurationFailure)},
        {{status(QStringLiteral("Finalizing installation"))}, finalize},
        {{hide_spinner, status(Text(success_message))}},
    };
}

} // namespace

Installer::Installer(std::shared_ptr<const Configuration> configuration, VeskReporter *linker_,
                     QObject *parent)
    : VeskBaseManager(std::move(configuration), linker_, EngineFlow::install,
                      {Report::status, Report::statistics, Report::task_progress,
                       Report::total_progress, Report::steps, Report::task_bar, Report::spinner},
                      parent)
{ }

Installer::~Installer()
{
    // Ends any running installation while app_install_dir_ and the version fields that the run
    // reads still exist.
    end_run_before_destruction();
}

void Installer::set_app_install_dir(const QString &path)
{
    // Read at each layout() call, where an empty path counts as unset.
    app_install_dir_ = path;
}

QString Installer::install_directory() const
{
    return layout().install_dir;
}

ComponentVersions Installer::latest_versions() const
{
    // In the order application, models, binaries; each stays empty until initialize succeeds.
    return {latest_application_version, latest_model_version, latest_binaries_version};
}

InstalledLayout Installer::layout() const
{
    // An empty path counts as unset: after set_app_install_dir("") the installation goes to
    // configuration().paths.default_install_dir.
    const QString install_dir = app_install_dir_ && !app_install_dir_->isEmpty()
        ? *app_install_dir_
        : configuration().paths.default_install_dir;
    return installed_layout(configuration(), LayoutInputs::from_host(target_os(), install_dir));
}

DirectoryMap Installer::application_directories() const
{
    return directory_map(layout(), target_os(), EngineFlow::install, latest_versions());
}

bool Installer::initialize()
{
    report_status(events(), QStringLiteral("Fetching latest versions..."));
    const auto section = get_available_versions();
    // A failed fetch and a section with no entries end the same way, after one diagnostic line.
    if (!section || section->empty()) {
        diagnostics().error(QStringLiteral("Latest versions could not be retrieved."));
        return false;
    }
    try {
        // A version rolled out to a share of the installations is not installed fresh unless
        // the publisher said so; a withdrawn one never is.
        const ComponentVersions latest = fresh_install_versions_of(*section, release_rollout());
        latest_application_version = latest.application;
        latest_model_version = latest.models;
        latest_binaries_version = latest.binaries;
        return true;
    } catch (const std::exception &error) {
        diagnostics().error(QStringLiteral("Error getting the latest version: ")
                            + QString::fromUtf8(error.what()));
    }
    return false;
}

RunResult Installer::install_application()
{
    RunContext run = run_context();
    const Step initialize_versions = [this](RunContext &context) -> Outcome<> {
        if (!initialize())
            return Failure {};
        // The versions enter the run only after initialize succeeded; the later texts and steps
        // read them from context.versions.
        context.versions = latest_versions();
        return done();
    };
    try {
        // The layout must be set first: earlier_record compares the configured directory with
        // run.layout.install_dir.
        run.layout = layout();
        run.recorded_files = earlier_record(run);
        const Outcome<> installed
            = run_rows(run,
                       run.on(TargetOs::Darwin) ? darwin_rows(initialize_versions)
                                                : standard_rows(initialize_versions));
        if (!installed) {
            // A disk that ran out of space gets back what this run put on it: the next run
            // fetches and extracts everything again anyway.
            if (installed.failure().disk_full && !run.control.is_cancelled())
                steps::remove_extracted_components(run, kInstalledComponents);
            return ended_by(run, installed.failure());
        }
        return RunResult::success(success_message(run));
    } catch (const std::exception &error) {
        // Every step guards itself; this only catches a fault between steps.
        const QString text = QString::fromUtf8(error.what());
        diagnostics().error(QStringLiteral("Error installing: ") + text);
        // The exception text becomes the result's message after the diagnostic line.
        return RunResult::failure(text);
    }
}

QString Installer::get_install_date()
{
    // Today's local date as eight digits: year, month and day.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

void Installer::launch_application()
{
    // The context is built only to hand launch_product the platform and the layout of the
    // directory now set, or of the default.
    RunContext run = run_context();
    run.layout = layout();
    steps::launch_product(run);
}

void Installer::start_install_worker()
{
    // When start_run refuses because a run is active, this call does nothing.
    start_run(
        [this] {
            RunResult result = install_application();
            // The finish page has its own text; the status line has said the version.
            if (result.succeeded())
                result.message.clear();
            return result;
        },
        {kName + " installed successfully.", "Error installing " + kName + "."});
}

void Installer::cancel_install_worker()
{
    cancel_run();
}

} // namespace vesk
