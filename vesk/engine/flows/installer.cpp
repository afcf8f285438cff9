// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/installer.h"

#include "vesk/config/config.h"
#include "vesk/engine/flows/threads.h"
#include "vesk/support/diagnostics.h"

#include <QDate>

#include <stdexcept>

namespace vesk {

using engine_detail::print_line;
using steps::StepFailure;

namespace {

// Pause that lets the page draw the spinner before the first download starts (macOS).
constexpr int kSpinnerPauseMs = 250;

const QString kDownloadAdvice = QStringLiteral(
    ", please check your internet connection. If the problem persists, please try again later, "
    "it may be a temporary issue on our end.");

const StepFailure kInitializationFailure {QStringLiteral("Error initializing installer."),
                                          QStringLiteral("Error initializing installer.")};
const StepFailure kFoldersFailure {
    QStringLiteral("Error creating application folders."),
    QStringLiteral("Unable to create the application folders, Installer may not have the "
                   "necessary permissions.")};
const StepFailure kApplicationDownloadFailure {QStringLiteral("Error downloading the application."),
                                               QStringLiteral("Unable to download the application")
                                                   + kDownloadAdvice};
const StepFailure kApplicationExtractionFailure {
    QStringLiteral("Error Installing the application."),
    QStringLiteral("Unable to install the application, please check whether the Installer has "
                   "the necessary permissions to install to the specified directory.")};
const StepFailure kModelsDownloadFailure {QStringLiteral("Error downloading application models."),
                                          QStringLiteral("Unable to download the models")
                                              + kDownloadAdvice};
const StepFailure kModelsExtractionFailure {
    QStringLiteral("Error Installing Application Models."),
    QStringLiteral("Unable to install the models, Installer may not have the necessary "
                   "permissions.")};
const StepFailure kBinariesDownloadFailure {
    QStringLiteral("Error downloading application binaries."),
    QStringLiteral("Unable to download the binaries") + kDownloadAdvice};
const StepFailure kBinariesExtractionFailure {
    QStringLiteral("Error Installing Application Binaries."),
    QStringLiteral("Unable to install the binaries, Installer may not have the necessary "
                   "permissions.")};
const StepFailure kConfigurationFailure {
    QStringLiteral("Error exporting application configuration to file."),
    QStringLiteral("Unable to export application configuration to file, Installer may not have "
                   "the necessary permissions.")};
const StepFailure kPermissionsFailure {
    QStringLiteral("Warning: Unable to set user permissions on installation folder."),
    QStringLiteral("Unable to set user permissions on installation folder, Installer may not "
                   "have the necessary permissions.")};
const StepFailure kRegistryFailure {
    QStringLiteral("Error creating registry entries."),
    QStringLiteral("Unable to create registry entries, Installer may not have the necessary "
                   "permissions.")};
const StepFailure kStartMenuFailure {
    QStringLiteral("Error creating Start Menu shortcut."),
    QStringLiteral("Unable to create Start Menu shortcut, Installer may not have the necessary "
                   "permissions.")};
const StepFailure kDesktopFailure {
    QStringLiteral("Error creating Desktop shortcut."),
    QStringLiteral("Unable to create Desktop shortcut, Installer may not have the necessary "
                   "permissions.")};

// A fresh installation replaces an install directory of the publisher's own name and the
// component directory as a whole; the binaries directory keeps what the archive does not name.
const steps::ExtractRule kApplicationExtraction {.destination_key = "app_install_dir",
                                                 .replaced_key = "app_install_dir",
                                                 .only_if_named_publisher = true,
                                                 .create_destination = true};
const steps::ExtractRule kModelsExtraction {.destination_key = "app_component_dir",
                                            .replaced_key = "app_component_dir",
                                            .create_destination = true};
const steps::ExtractRule kBinariesExtraction {.destination_key = "app_binaries_dir"};

steps::ElevatedScriptTexts elevated_installation_texts()
{
    return {
        .prompt = VeskText::APP_NAME
            + " Installer needs administrator privileges to install the application and AI "
              "models.",
        .requesting_line = "[INFO]: Requesting administrator privileges for installation...",
        .success_line = "[INFO]: Successfully completed all admin installation tasks",
        .failed_prefix = "[ERROR]: Admin installation failed: ",
        .cancelled_message = "Installation was cancelled. Administrator privileges are required to "
                             "install the application.",
        .failure_prefix = "Installation failed: ",
        .error_prefix = "[ERROR]: Error during admin installation: ",
    };
}

} // namespace

Installer::Installer(VeskReporter *linker_, QObject *parent) : VeskBaseManager(linker_, parent) { }

Installer::~Installer()
{
    end_run_before_destruction();
}

void Installer::set_app_install_dir(const QString &path)
{
    __app_install_dir__ = path;
}

ComponentVersions Installer::latest_versions() const
{
    return {latest_application_version, latest_model_version, latest_binaries_version};
}

DirectoryMap Installer::application_directories() const
{
    const QString install_dir = __app_install_dir__ && !__app_install_dir__->isEmpty()
        ? *__app_install_dir__
        : VeskPath::APP_DEFAULT_INSTALL_DIR;
    return directory_map(installed_layout(LayoutInputs::from_host(os_name, install_dir)), os_name,
                         EngineFlow::install, latest_versions());
}

RunContext Installer::run_context()
{
    return {*this, application_directories(), latest_versions()};
}

bool Installer::initialize()
{
    emit_status(QStringLiteral("Fetching latest versions..."));
    try {
        const auto section = get_available_versions();
        if (!section || section->empty()) {
            print_line(QStringLiteral("[ERROR]: Latest versions could not be retrieved."));
            return false;
        }
        const ComponentVersions latest = latest_versions_of(*section);
        latest_application_version = latest.application;
        latest_model_version = latest.models;
        latest_binaries_version = latest.binaries;
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error getting the latest version: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

InstallResult Installer::install_application()
{
    try {
        if (os_name == QLatin1String("Windows") || os_name == QLatin1String("Linux"))
            return standard_sequence();
        if (os_name == QLatin1String("Darwin"))
            return darwin_sequence();
        return {false, QStringLiteral("Unsupported operating system.")};
    } catch (const std::exception &error) {
        // Every step guards itself; this only catches a fault between steps.
        print_line(QStringLiteral("[ERROR]: Error installing: ") + QString::fromUtf8(error.what()));
        return {false, QString::fromUtf8(error.what())};
    }
}

std::optional<RunContext> Installer::prepare_run()
{
    try {
        RunContext run = run_context();
        if (!steps::protect_shared_folders(run))
            return std::nullopt;
        steps::create_folders(run, {"app_user_data_dir", "app_binaries_dir", "app_user_temp_dir"});
        return run;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error creating application folders: ")
                   + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

InstallResult Installer::standard_sequence()
{
    const bool windows = os_name == QLatin1String("Windows");
    const QString &name = VeskText::APP_NAME;

    emit_show_spinner();
    if (!initialize())
        return steps::fail(*this, kInitializationFailure);
    const std::optional<RunContext> prepared = prepare_run();
    if (!prepared)
        return steps::fail(*this, kFoldersFailure);
    const RunContext &run = *prepared;
    emit_hide_spinner();

    const QString application_version = *run.versions.application;
    const QString model_version = *run.versions.models;
    const QString binaries_version = *run.versions.binaries;

    emit_status("Downloading " + name + " - " + application_version);
    emit_clear_bar();
    if (!steps::download_component(run, Component::application))
        return steps::fail(*this, kApplicationDownloadFailure);

    emit_status("Installing " + name + " - " + application_version);
    emit_clear_bar();
    if (!steps::extract_component(run, Component::application, kApplicationExtraction))
        return steps::fail(*this, kApplicationExtractionFailure);

    emit_status("Downloading AI Models [" + model_version + "]");
    emit_clear_bar();
    if (!steps::download_component(run, Component::models))
        return steps::fail(*this, kModelsDownloadFailure);

    emit_status("Installing AI Models [" + model_version + "]");
    emit_clear_bar();
    if (!steps::extract_component(run, Component::models, kModelsExtraction))
        return steps::fail(*this, kModelsExtractionFailure);

    emit_status("Downloading Application Binaries [" + binaries_version + "]");
    emit_clear_bar();
    if (!steps::download_component(run, Component::binaries))
        return steps::fail(*this, kBinariesDownloadFailure);

    emit_status(QStringLiteral("Installing Application Binaries"));
    emit_clear_bar();
    if (!steps::extract_component(run, Component::binaries, kBinariesExtraction))
        return steps::fail(*this, kBinariesExtractionFailure);

    emit_status(QStringLiteral("Writing Application Configuration"));
    if (!steps::export_configuration(run))
        return steps::fail(*this, kConfigurationFailure);

    emit_show_spinner();
    emit_status(QStringLiteral("Setting User Permissions"));
    if (!steps::grant_permissions(run))
        return steps::fail(*this, kPermissionsFailure);

    if (windows) {
        emit_status(QStringLiteral("Creating registry entries"));
        if (!steps::write_uninstall_entry(run, steps::InstallDate::write))
            return steps::fail(*this, kRegistryFailure);
    }

    emit_status(QStringLiteral("Creating Start Menu shortcut"));
    if (!(windows ? steps::create_start_menu_shortcut(run)
                  : steps::write_desktop_entry(run, steps::DesktopEntry::start_menu)))
        return steps::fail(*this, kStartMenuFailure);

    emit_status(QStringLiteral("Creating Desktop shortcut"));
    if (!(windows ? steps::create_desktop_shortcut(run)
                  : steps::write_desktop_entry(run, steps::DesktopEntry::desktop)))
        return steps::fail(*this, kDesktopFailure);

    emit_status(QStringLiteral("Finalizing installation"));
    steps::remove_archives(run);

    const QString success = name + " - " + application_version + " installed successfully.";
    emit_hide_spinner();
    emit_status(success);
    return {true, success};
}

InstallResult Installer::darwin_sequence()
{
    const QString &name = VeskText::APP_NAME;
    emit_show_spinner();
    if (!initialize())
        return steps::fail(*this, kInitializationFailure);
    const std::optional<RunContext> prepared = prepare_run();
    if (!prepared)
        return steps::fail(*this, kFoldersFailure);
    const RunContext &run = *prepared;
    sleep_thread_for_ms(kSpinnerPauseMs);
    emit_hide_spinner();

    const QString application_version = *run.versions.application;

    emit_status("Downloading " + name + " - " + application_version);
    emit_clear_bar();
    if (!steps::download_component(run, Component::application))
        return steps::fail(*this, kApplicationDownloadFailure);
    emit_status("Downloading AI Models [" + *run.versions.models + "]");
    emit_clear_bar();
    if (!steps::download_component(run, Component::models))
        return steps::fail(*this, kModelsDownloadFailure);
    emit_status("Downloading Application Binaries [" + *run.versions.binaries + "]");
    emit_clear_bar();
    if (!steps::download_component(run, Component::binaries))
        return steps::fail(*this, kBinariesDownloadFailure);

    // The binaries folder is the user's own: no privileges needed.
    const QString installer_path = run.path("app_installer_path");
    if (steps::path_exists(installer_path))
        platform_layer().run_process("rm", {"-rf", installer_path.toStdString()});
    if (!decompress_zip_ditto(run.path("binaries_download_zip_path"), run.path("app_binaries_dir")))
        return steps::fail(*this, kBinariesExtractionFailure);
    const QString installer_program
        = VeskPath::APP_INSTALLER_FILENAME.section(QLatin1Char('.'), 0, 0);
    platform_layer().run_process(
        "chmod", {"+x", (installer_path + "/Contents/MacOS/" + installer_program).toStdString()});

    emit_status("Installing " + name + " - " + application_version);
    emit_clear_bar();
    emit_show_spinner();
    const auto commands = [&run] {
        auto word = [&run](const char *key) {
            return steps::shell_word(run.path(key));
        };
        return QStringList {
            "mkdir -p " + word("app_install_dir"),
            "rm -rf " + word("app_executable_dir"),
            "rm -rf " + word("app_component_dir"),
            "mkdir -p " + word("app_component_dir"),
            "ditto -xk --rsrc " + word("app_download_zip_path") + " " + word("app_install_dir"),
            "ditto -xk --rsrc " + word("models_download_zip_path") + " "
                + word("app_component_dir"),
            "chown -R root:admin " + word("app_executable_dir"),
            "chmod -R 755 " + word("app_executable_dir"),
            "chmod +x " + word("app_executable_path"),
            "chown -R root:admin " + word("app_component_dir"),
            "chmod -R 755 " + word("app_component_dir"),
        };
    };
    const steps::ElevatedScriptResult elevated
        = steps::run_elevated_script(run, commands, elevated_installation_texts());
    if (!elevated.ok) {
        emit_status("Error during installation of " + name + " - " + application_version + ".");
        print_line("[ERROR]: " + elevated.message);
        return {false, QStringLiteral("Elevated installation failed")};
    }
    emit_increase_total_step_counter();
    emit_increase_total_step_counter();

    emit_status(QStringLiteral("Writing Application Configuration"));
    if (!steps::export_configuration(run))
        return steps::fail(*this, kConfigurationFailure);

    emit_status(QStringLiteral("Finalizing installation"));
    steps::remove_archives(run);

    const QString success = name + " - " + application_version + " installed successfully.";
    emit_hide_spinner();
    emit_status(success);
    return {true, success};
}

// Called on their own, outside a run: each reads the map anew.

bool Installer::export_application_config_to_file()
{
    return steps::run_alone([this] { return run_context(); },
                            "[ERROR]: Error exporting application configuration to file: ",
                            steps::export_configuration);
}

bool Installer::set_user_permissions()
{
    return steps::run_alone([this] { return run_context(); },
                            "[ERROR]: Error setting user permissions: ", steps::grant_permissions);
}

bool Installer::create_windows_registry_entries()
{
    return steps::run_alone([this] { return run_context(); },
                            "[ERROR]: Error creating registry entries: ",
                            [](const RunContext &run) {
                                return steps::write_uninstall_entry(run, steps::InstallDate::write);
                            });
}

bool Installer::create_windows_start_menu_shortcut()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error creating Start Menu shortcut: ", steps::create_start_menu_shortcut);
}

bool Installer::create_windows_desktop_shortcut()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error creating desktop shortcut: ", steps::create_desktop_shortcut);
}

QString Installer::get_install_date()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

void Installer::launch_application()
{
    steps::run_alone([this] { return run_context(); },
                     "[ERROR]: Failed to launch application: ", steps::launch_product);
}

void Installer::start_install_worker()
{
    if (linker) {
        linker->clear_task_bar(EngineFlow::install);
        linker->clear_total_bar(EngineFlow::install);
    }
    start_run(new VeskInstallThread(this));
}

void Installer::cancel_install_worker()
{
    cancel_run();
}

void Installer::exit_install_worker()
{
    end_run(EngineFlow::install, true, QString());
}

void Installer::exit_unsuccessful_install_worker(const QString &error_message)
{
    end_run(EngineFlow::install, false, error_message);
}

} // namespace vesk
