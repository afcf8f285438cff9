// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/updater.h"

#include "vesk/config/config.h"
#include "vesk/engine/flows/threads.h"
#include "vesk/support/diagnostics.h"

#include <stdexcept>

namespace vesk {

using engine_detail::print_line;
using steps::StepFailure;

namespace {

// The product's files are released this long after it was told to stop.
constexpr int kPauseAfterStoppingMs = 500;
// Pause that lets the page draw the spinner before the first download starts (macOS).
constexpr int kSpinnerPauseMs = 250;

const QString kDownloadAdvice = QStringLiteral(
    ", please check your internet connection. If the problem persists, please try again later, "
    "it may be a temporary issue on our end.");
const QString kPermissionsAdvice
    = QStringLiteral(", Updater may not have the necessary permissions.");

const StepFailure kInitializationFailure {QStringLiteral("Error initializing updater."),
                                          QStringLiteral("Error initializing updater.")};
// The product's folders in ProgramData could not be made administrators-only: nothing is
// written below them then.
const StepFailure kFoldersFailure {QStringLiteral("Error creating application folders."),
                                   QStringLiteral("Unable to create the application folders")
                                       + kPermissionsAdvice};
const StepFailure kRegistryFailure {{},
                                    QStringLiteral("Unable to update Registry")
                                        + kPermissionsAdvice,
                                    QStringLiteral("[ERROR]: Error updating registry entries.")};
const StepFailure kDesktopShortcutFailure {
    {},
    QStringLiteral("Unable to create shortcuts") + kPermissionsAdvice,
    QStringLiteral("[ERROR]: Error creating desktop shortcut.")};
const StepFailure kStartMenuShortcutFailure {
    {},
    QStringLiteral("Unable to create shortcuts") + kPermissionsAdvice,
    QStringLiteral("[ERROR]: Error creating Start Menu shortcut.")};

// Nothing to update: said on the page, and on standard output for the logs of unattended runs.
UpdateResult up_to_date(const VeskBaseManager &engine)
{
    engine.emit_status(VeskText::APP_NAME + " is already up-to-date.");
    print_line("[INFO]: " + VeskText::APP_NAME + " is already up-to-date.");
    return {true, VeskText::APP_NAME + " is already up-to-date!"};
}

StepFailure not_installed()
{
    const QString text = VeskText::APP_NAME + " is not installed.";
    return {text, text};
}

// The component's name in the update's lines: "Pictoriva", "Pictoriva Models", ...
QString component_label(Component component)
{
    switch (component) {
    case Component::application:
        return VeskText::APP_NAME;
    case Component::models:
        return VeskText::APP_NAME + " Models";
    case Component::binaries:
        break;
    }
    return VeskText::APP_NAME + " Binaries";
}

QString downloading_line(Component component, const QString &version)
{
    switch (component) {
    case Component::application:
        return "Downloading " + VeskText::APP_NAME + " - " + version;
    case Component::models:
        return "Downloading " + VeskText::APP_NAME + " - Models [" + version + "]";
    case Component::binaries:
        break;
    }
    return "Downloading " + VeskText::APP_NAME + " - Binaries [" + version + "]";
}

StepFailure download_failure(Component component)
{
    return {"Error downloading " + component_label(component) + ".",
            "Unable to download " + component_label(component) + kDownloadAdvice};
}

StepFailure extraction_failure(Component component)
{
    return {{}, "Unable to update " + component_label(component) + kPermissionsAdvice};
}

// Every replacement keeps the previous files until the new ones are complete (see
// steps::ExtractRule); what is replaced follows the installation's own rules: an install
// directory of the publisher's own name as a whole, the models folder as a whole, otherwise
// the archive's own top-level entries.
steps::ExtractRule extraction_rule(Component component)
{
    switch (component) {
    case Component::application:
        return {.destination_key = "app_install_dir",
                .replaced_key = "app_install_dir",
                .only_if_named_publisher = true,
                .create_destination = true,
                .keep_previous_until_done = true};
    case Component::models:
        return {.destination_key = "app_component_dir",
                .replaced_key = "app_models_dir",
                .keep_previous_until_done = true};
    case Component::binaries:
        break;
    }
    return {.destination_key = "app_binaries_dir", .keep_previous_until_done = true};
}

steps::ElevatedScriptTexts elevated_update_texts()
{
    return {
        .prompt
        = VeskText::APP_NAME + " Updater needs administrator privileges to update the application.",
        .requesting_line = "[INFO]: Requesting administrator privileges for update...",
        .success_line = "[INFO]: Successfully completed all admin update tasks",
        .failed_prefix = "[ERROR]: Admin update failed: ",
        .cancelled_message = "Update was cancelled. Administrator privileges are required to "
                             "update the application.",
        .failure_prefix = "Update failed: ",
        .error_prefix = "[ERROR]: Error during admin update: ",
    };
}

// The privileged lines of a macOS update: the bundle and the component directory are system
// locations. Every path is one shell word.
QStringList elevated_update_commands(const RunContext &run, bool application, bool models)
{
    auto word = [&run](const char *key) {
        return steps::shell_word(run.path(key));
    };
    QStringList commands;
    if (application)
        commands << "rm -rf " + word("app_executable_dir") << "mkdir -p " + word("app_install_dir")
                 << "ditto -xk --rsrc " + word("app_download_zip_path") + " "
                + word("app_install_dir")
                 << "chown -R root:admin " + word("app_executable_dir")
                 << "chmod -R 755 " + word("app_executable_dir")
                 << "chmod +x " + word("app_executable_path");
    if (models)
        commands << "rm -rf " + word("app_component_dir") << "mkdir -p " + word("app_component_dir")
                 << "ditto -xk --rsrc " + word("models_download_zip_path") + " "
                + word("app_component_dir")
                 << "chown -R root:admin " + word("app_component_dir")
                 << "chmod -R 755 " + word("app_component_dir");
    return commands;
}

QString configuration_text(const nlohmann::ordered_json &config, const char *member)
{
    const auto found = config.find(member);
    if (found == config.end())
        throw std::runtime_error(std::string("the configuration has no '") + member + "'");
    if (!found->is_string())
        throw std::runtime_error(std::string("the configuration's '") + member + "' is not a text");
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

Updater::Updater(VeskReporter *linker_, QObject *parent) : VeskBaseManager(linker_, parent) { }

Updater::~Updater()
{
    end_run_before_destruction();
}

ComponentVersions Updater::latest_versions() const
{
    return {latest_application_version, latest_model_version, latest_binaries_version};
}

DirectoryMap Updater::application_directories() const
{
    const QString install_dir = steps::configured_install_directory(__app_config__);
    return directory_map(installed_layout(LayoutInputs::from_host(os_name, install_dir)), os_name,
                         EngineFlow::update, latest_versions());
}

RunContext Updater::run_context()
{
    return {*this, application_directories(), latest_versions()};
}

bool Updater::initialize()
{
    emit_status(QStringLiteral("Reading application configuration..."));
    __app_config__ = read_application_config();
    if (!__app_config__) {
        print_line(QStringLiteral("[ERROR]: Application configuration could not be read."));
        return false;
    }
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
        current_application_version = configuration_text(*__app_config__, "application_version");
        current_model_version = configuration_text(*__app_config__, "model_version");
        current_binaries_version = configuration_text(*__app_config__, "binaries_version");
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error getting the latest version: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool Updater::needs_update(Component component) const
{
    struct Versions
    {
        const std::optional<QString> &latest;
        const std::optional<QString> &current;
        const char *name; // in the messages
        const char *marker_key; // the component's files
    };
    const Versions versions = component == Component::application
        ? Versions {latest_application_version, current_application_version, "application",
                    "app_executable_path"}
        : component == Component::models
        ? Versions {latest_model_version, current_model_version, "model", "app_models_dir"}
        : Versions {latest_binaries_version, current_binaries_version, "binaries",
                    "app_installer_path"};
    if (!versions.latest)
        throw std::runtime_error(std::string("Latest ") + versions.name + " version is not set.");
    if (!versions.current)
        throw std::runtime_error(std::string("Current ") + versions.name + " version is not set.");
    if (os_name != QLatin1String("Windows") && os_name != QLatin1String("Darwin")
        && os_name != QLatin1String("Linux"))
        throw std::runtime_error("Unsupported operating system.");
    // Plain inequality, not an ordering: going back to an older published version is an update.
    if (*versions.latest != *versions.current)
        return true;
    return !steps::path_exists(application_directories()[QString::fromLatin1(versions.marker_key)]);
}

bool Updater::application_needs_update() const
{
    return needs_update(Component::application);
}

bool Updater::models_need_update() const
{
    return needs_update(Component::models);
}

bool Updater::binaries_need_update() const
{
    return needs_update(Component::binaries);
}

UpdateResult Updater::update_application()
{
    try {
        if (os_name == QLatin1String("Windows") || os_name == QLatin1String("Linux"))
            return __update_application_windows__();
        if (os_name == QLatin1String("Darwin"))
            return __update_application_darwin__();
        return {false, QStringLiteral("Unsupported operating system.")};
    } catch (const std::exception &error) {
        // Every step guards itself; this catches what no guard expects (a configuration file
        // without an install directory, ...), so that the run still ends on the error page.
        const QString text = QString::fromUtf8(error.what());
        print_line("[ERROR]: Error updating: " + text);
        return {false, "Unable to update " + VeskText::APP_NAME + ": " + text};
    } catch (...) {
        print_line(QStringLiteral("[ERROR]: Error updating: unknown error"));
        return {false,
                "Unable to update " + VeskText::APP_NAME + ": an unexpected error occurred."};
    }
}

std::optional<UpdateResult> Updater::update_component(const RunContext &run, Component component)
{
    const QString version = component_version(run.versions, component).value();
    emit_clear_bar();
    emit_status(downloading_line(component, version));
    if (!steps::download_component(run, component))
        return steps::fail(*this, download_failure(component));
    emit_clear_bar();
    emit_status("Updating " + component_label(component) + " to " + version);
    if (!steps::extract_component(run, component, extraction_rule(component)))
        return steps::fail(*this, extraction_failure(component));
    return std::nullopt;
}

UpdateResult Updater::__update_application_windows__()
{
    const bool windows = os_name == QLatin1String("Windows");
    const QString &name = VeskText::APP_NAME;

    emit_show_spinner();
    if (!initialize())
        return steps::fail(*this, kInitializationFailure);
    const RunContext run = run_context();
    if (!steps::path_exists(run.path("app_executable_path")))
        return steps::fail(*this, not_installed());
    if (!steps::protect_shared_folders(run))
        return steps::fail(*this, kFoldersFailure);
    steps::create_folders(run,
                          {"app_install_dir", "app_component_dir", "app_user_data_dir",
                           "app_binaries_dir", "app_user_temp_dir"});
    emit_status("Preparing Update for " + name);
    steps::stop_product(run);
    sleep_thread_for_ms(kPauseAfterStoppingMs);
    steps::remove_previous_copies(run);
    emit_hide_spinner();

    const bool application = application_needs_update();
    const bool models = models_need_update();
    const bool binaries = binaries_need_update();
    if (!application && !models && !binaries)
        return up_to_date(*this);

    if (application) {
        if (auto failed = update_component(run, Component::application))
            return *failed;
        if (windows) {
            if (!steps::write_uninstall_entry(run, steps::InstallDate::keep))
                return steps::fail(*this, kRegistryFailure);
            if (!steps::create_desktop_shortcut(run))
                return steps::fail(*this, kDesktopShortcutFailure);
            if (!steps::create_start_menu_shortcut(run))
                return steps::fail(*this, kStartMenuShortcutFailure);
        } else {
            if (!steps::write_desktop_entry(run, steps::DesktopEntry::desktop))
                return steps::fail(*this, kDesktopShortcutFailure);
            if (!steps::write_desktop_entry(run, steps::DesktopEntry::start_menu))
                return steps::fail(*this, kStartMenuShortcutFailure);
        }
    }
    if (models) {
        if (auto failed = update_component(run, Component::models))
            return *failed;
    }
    if (binaries) {
        if (auto failed = update_component(run, Component::binaries))
            return *failed;
    }

    emit_show_spinner();
    emit_status(QStringLiteral("Setting user permissions"));
    if (!steps::grant_permissions(run))
        print_line(
            QStringLiteral("[WARNING]: Could not set user permissions on installation directory."));
    if (!update_application_config(*run.versions.application, *run.versions.models,
                                   *run.versions.binaries))
        print_line(QStringLiteral("[WARNING]: Error updating application configuration."));
    steps::remove_archives(run);

    emit_hide_spinner();
    emit_status(name + " Updated Successfully.");
    // The update itself is complete; the user learns why files of the previous version are
    // still on disk and that they are not forgotten.
    if (!steps::previous_copies(run).empty())
        return {true,
                name
                    + " Updated Successfully! Some files of the previous version were still in "
                      "use; the next update removes them."};
    return {true, name + " Updated Successfully!"};
}

UpdateResult Updater::__update_application_darwin__()
{
    const QString &name = VeskText::APP_NAME;

    emit_show_spinner();
    if (!initialize())
        return steps::fail(*this, kInitializationFailure);
    const RunContext run = run_context();
    if (!steps::path_exists(run.path("app_executable_dir")))
        return steps::fail(*this, not_installed());
    steps::create_folders(run, {"app_user_data_dir", "app_binaries_dir", "app_user_temp_dir"});
    sleep_thread_for_ms(kSpinnerPauseMs);
    emit_hide_spinner();

    const bool application = application_needs_update();
    const bool models = models_need_update();
    const bool binaries = binaries_need_update();
    if (!application && !models && !binaries)
        return up_to_date(*this);

    if (application) {
        emit_clear_bar();
        emit_status(downloading_line(Component::application, *run.versions.application));
        if (!steps::download_component(run, Component::application))
            return steps::fail(*this, download_failure(Component::application));
    }
    if (models) {
        emit_clear_bar();
        emit_status("Downloading AI Models [" + *run.versions.models + "]");
        if (!steps::download_component(run, Component::models))
            return steps::fail(*this,
                               {QStringLiteral("Error downloading AI Models."),
                                QStringLiteral("Unable to download AI Models") + kDownloadAdvice});
    }
    if (application || models) {
        emit_clear_bar();
        emit_status("Updating " + name + " to " + *run.versions.application);
        emit_show_spinner();
        const steps::ElevatedScriptResult elevated = steps::run_elevated_script(
            run, [&] { return elevated_update_commands(run, application, models); },
            elevated_update_texts());
        emit_hide_spinner();
        if (!elevated.ok)
            return steps::fail(*this, {QStringLiteral("Error during update."), elevated.message});
    }
    if (binaries) {
        // The binaries folder is the user's own: no privileges needed.
        const QString installer_path = run.path("app_installer_path");
        print_line("[INFO]: Binaries are outdated, updating to version " + *run.versions.binaries
                   + ".");
        platform_layer().run_process("rm", {"-rf", installer_path.toStdString()});
        emit_clear_bar();
        emit_status(downloading_line(Component::binaries, *run.versions.binaries));
        if (!steps::download_component(run, Component::binaries))
            return steps::fail(*this, download_failure(Component::binaries));
        emit_show_spinner();
        emit_clear_bar();
        emit_status("Updating " + component_label(Component::binaries) + " to "
                    + *run.versions.binaries);
        if (!steps::extract_component(run, Component::binaries,
                                      {.destination_key = "app_binaries_dir"}))
            return steps::fail(*this, extraction_failure(Component::binaries));
        const QString installer_program
            = VeskPath::APP_INSTALLER_FILENAME.section(QLatin1Char('.'), 0, 0);
        platform_layer().run_process(
            "chmod",
            {"+x", (installer_path + "/Contents/MacOS/" + installer_program).toStdString()});
        emit_hide_spinner();
    }

    if (!update_application_config(*run.versions.application, *run.versions.models,
                                   *run.versions.binaries))
        print_line(QStringLiteral("[WARNING]: Error updating application configuration."));
    emit_status(QStringLiteral("Cleaning up temporary files..."));
    steps::remove_archives(run);

    emit_status(name + " Updated Successfully.");
    return {true, name + " Updated Successfully!"};
}

// Called on their own, outside a run: each reads the map anew.

bool Updater::update_windows_registry_entries()
{
    return steps::run_alone([this] { return run_context(); },
                            "[ERROR]: Error creating registry entries: ",
                            [](const RunContext &run) {
                                return steps::write_uninstall_entry(run, steps::InstallDate::keep);
                            });
}

bool Updater::create_windows_desktop_shortcut()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error creating desktop shortcut: ", steps::create_desktop_shortcut);
}

bool Updater::create_windows_start_menu_shortcut()
{
    return steps::run_alone(
        [this] { return run_context(); },
        "[ERROR]: Error creating Start Menu shortcut: ", steps::create_start_menu_shortcut);
}

bool Updater::set_user_permissions()
{
    return steps::run_alone([this] { return run_context(); },
                            "[ERROR]: Error setting user permissions: ", steps::grant_permissions);
}

void Updater::launch_application()
{
    steps::run_alone([this] { return run_context(); },
                     "[ERROR]: Failed to launch application: ", steps::launch_product);
}

void Updater::start_update_worker()
{
    if (linker)
        linker->clear_task_bar(EngineFlow::update);
    start_run(new VeskUpdateThread(this));
}

void Updater::exit_update_worker(const QString &success_message)
{
    end_run(EngineFlow::update, true, success_message);
}

void Updater::exit_unsuccessful_update_worker(const QString &error_message)
{
    end_run(EngineFlow::update, false, error_message);
}

} // namespace vesk
