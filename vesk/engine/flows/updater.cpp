// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/updater.h"

#include "vesk/engine/flows/flow_texts.h"
#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/run/sequence.h"
#include "vesk/engine/steps/components.h"
#include "vesk/engine/steps/delta.h"
#include "vesk/engine/steps/disk.h"
#include "vesk/engine/steps/entries.h"
#include "vesk/engine/steps/folders.h"
#include "vesk/engine/steps/macos.h"
#include "vesk/engine/steps/product.h"
#include "vesk/engine/steps/record.h"

#include <stdexcept>

namespace vesk {

using namespace sequence;
using flows::kDownloadAdvice;

namespace {

const QString &kName = VeskText::APP_NAME;
const QString kPermissionsAdvice
    = QStringLiteral(", Updater may not have the necessary permissions.");

// The update's failure rows: the status line it ends with (none when empty), the message of the
// error page and a diagnostic line (none when empty).
const Failure kInitializationFailure {QStringLiteral("Error initializing updater."),
                                      QStringLiteral("Error initializing updater.")};
const Failure kNotInstalled {kName + " is not installed.", kName + " is not installed."};
// The product's folders in ProgramData could not be made administrators-only: nothing is
// written below them then.
const Failure kFoldersFailure {QStringLiteral("Error creating application folders."),
                               QStringLiteral("Unable to create the application folders")
                                   + kPermissionsAdvice};
const Failure kRegistryFailure {{},
                                QStringLiteral("Unable to update Registry") + kPermissionsAdvice,
                                QStringLiteral("Error updating registry entries.")};
const Failure kDesktopShortcutFailure {{},
                                       QStringLiteral("Unable to create shortcuts")
                                           + kPermissionsAdvice,
                                       QStringLiteral("Error creating desktop shortcut.")};
const Failure kStartMenuShortcutFailure {{},
                                         QStringLiteral("Unable to create shortcuts")
                                             + kPermissionsAdvice,
                                         QStringLiteral("Error creating Start Menu shortcut.")};
// macOS names the models differently in this one line.
const Failure kDarwinModelsDownloadFailure {QStringLiteral("Error downloading AI Models."),
                                            QStringLiteral("Unable to download AI Models")
                                                + kDownloadAdvice};
// The configuration names no install directory, or the like: nothing the update can work with.
FailureRow unusable_configuration()
{
    return [](const RunContext &, const Failure &step) {
        return Failure {{},
                        "Unable to update " + kName + ": " + step.message,
                        "Error updating: " + step.message};
    };
}
// A folder the update writes to cannot be written; the step says which and why.
FailureRow unwritable_folder_failure()
{
    return [](const RunContext &, const Failure &step) {
        return Failure {QStringLiteral("Error writing to the installation folders."),
                        "Unable to update " + kName + ": " + step.message + kPermissionsAdvice};
    };
}
FailureRow elevated_update_failure()
{
    return [](const RunContext &, const Failure &step) {
        return Failure {QStringLiteral("Error during update."), step.message};
    };
}

// The component's name in the update's lines: "Pictoriva", "Pictoriva Models", ...
QString component_label(Component component)
{
    switch (component) {
    case Component::application:
        return kName;
    case Component::models:
        return kName + " Models";
    case Component::binaries:
        break;
    }
    return kName + " Binaries";
}

Failure download_failure(Component component)
{
    return {"Error downloading " + component_label(component) + ".",
            "Unable to download " + component_label(component) + kDownloadAdvice};
}

Failure extraction_failure(Component component)
{
    return {{}, "Unable to update " + component_label(component) + kPermissionsAdvice};
}

Text downloading(Component component)
{
    return [component](const RunContext &run) {
        const QString version = *component_version(run.versions, component);
        switch (component) {
        case Component::application:
            return "Downloading " + kName + " - " + version;
        case Component::models:
            return "Downloading " + kName + " - Models [" + version + "]";
        case Component::binaries:
            break;
        }
        return "Downloading " + kName + " - Binaries [" + version + "]";
    };
}

Text darwin_models_download()
{
    return [](const RunContext &run) {
        return "Downloading AI Models [" + *run.versions.models + "]";
    };
}

Text updating(Component component)
{
    return [component](const RunContext &run) {
        return "Updating " + component_label(component) + " to "
            + *component_version(run.versions, component);
    };
}

// Every replacement keeps the previous files until the new ones are complete (see
// steps::ExtractRule); what is replaced follows the installation's own rules: the application's
// folder as a whole and, elsewhere in the install directory (by default the publisher's folder),
// only what the archive and the previous record name; the models folder as a whole; otherwise the
// archive's own top-level entries.
steps::ExtractRule extraction_rule(Component component)
{
    switch (component) {
    case Component::application:
        return {.destination = &InstalledLayout::install_dir,
                .replaced = &InstalledLayout::executable_dir,
                .shared_destination = true,
                .create_destination = true,
                .keep_previous_until_done = true};
    case Component::models:
        return {.destination = &InstalledLayout::component_dir,
                .replaced = &InstalledLayout::models_dir,
                .keep_previous_until_done = true};
    case Component::binaries:
        break;
    }
    return {.destination = &InstalledLayout::binaries_dir, .keep_previous_until_done = true};
}

// Each component and where the update puts it, in the update's order.
const std::vector<steps::PlannedComponent> &updated_components()
{
    static const std::vector<steps::PlannedComponent> components {
        {Component::application, &InstalledLayout::install_dir},
        {Component::models, &InstalledLayout::component_dir},
        {Component::binaries, &InstalledLayout::binaries_dir},
    };
    return components;
}

steps::ElevatedScriptTexts elevated_update_texts()
{
    return {
        .prompt = kName + " Updater needs administrator privileges to update the application.",
        .requesting_line = "Requesting administrator privileges for update...",
        .success_line = "Successfully completed all admin update tasks",
        .failed_prefix = "Admin update failed: ",
        .cancelled_message = "Update was cancelled. Administrator privileges are required to "
                             "update the application.",
        .failure_prefix = "Update failed: ",
        .error_prefix = "Error during admin update: ",
    };
}

// The privileged lines of a macOS update: the bundle and the component directory are system
// locations. Every path is one shell word.
QStringList elevated_update_commands(const RunContext &run, bool application, bool models)
{
    const InstalledLayout &at = run.layout;
    auto word = [](const QString &path) {
        return steps::shell_word(path);
    };
    QStringList commands;
    if (application)
        commands << "rm -rf " + word(at.executable_dir) << "mkdir -p " + word(at.install_dir)
                 << "ditto -xk --rsrc " + word(run.archive_path(Component::application)) + " "
                + word(at.install_dir)
                 << "chown -R root:admin " + word(at.executable_dir)
                 << "chmod -R 755 " + word(at.executable_dir)
                 << "chmod +x " + word(at.executable_path);
    if (models)
        commands << "rm -rf " + word(at.component_dir) << "mkdir -p " + word(at.component_dir)
                 << "ditto -xk --rsrc " + word(run.archive_path(Component::models)) + " "
                + word(at.component_dir)
                 << "chown -R root:admin " + word(at.component_dir)
                 << "chmod -R 755 " + word(at.component_dir);
    return commands;
}

} // namespace

// The download of a component: only its changed members when that can be done (then it is in
// place already), else the whole archive.
sequence::Step Updater::fetch_step(Component component)
{
    return [this, component](RunContext &run) -> Outcome<> {
        applied_by_members_.erase(component);
        std::optional<InstalledFiles> installed;
        if (app_config)
            installed = read_installed_files(*app_config, component);
        switch (steps::update_by_members(run, component, extraction_rule(component), installed)) {
        case steps::DeltaOutcome::applied:
            applied_by_members_.insert(component);
            return done();
        case steps::DeltaOutcome::cancelled:
            return Failure {};
        case steps::DeltaOutcome::whole_archive:
            break;
        }
        return steps::download_component(run, component);
    };
}

// The extraction of a component, unless its changed members are in place already.
sequence::Step Updater::replace_step(Component component)
{
    return [this, component, extract = steps::extract_step(component, extraction_rule(component))](
               RunContext &run) -> Outcome<> {
        if (applied_by_members_.count(component))
            return done();
        return extract(run);
    };
}

namespace {

Outcome<QString> configuration_text(const nlohmann::ordered_json &config, const char *member)
{
    const auto found = config.find(member);
    if (found == config.end())
        return Failure {{}, QStringLiteral("the configuration has no '%1'").arg(member)};
    if (!found->is_string())
        return Failure {{}, QStringLiteral("the configuration's '%1' is not a text").arg(member)};
    return QString::fromStdString(found->get<std::string>());
}

// A step whose failure only warns (the warning line's text): the update is complete without it.
Step warning_only(Outcome<> (*step)(const RunContext &), QString warning)
{
    return [step, warning](RunContext &run) {
        if (!step(run))
            run.warning(warning);
        return done();
    };
}

void append(std::vector<Row> &rows, std::vector<Row> more)
{
    rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
}

Outcome<> product_is_installed(RunContext &run)
{
    const QString marker
        = run.on(TargetOs::Darwin) ? run.layout.executable_dir : run.layout.executable_path;
    return steps::path_exists(marker) ? done() : Outcome<>(Failure {});
}

Outcome<> create_updated_folders(RunContext &run)
{
    if (!run.on(TargetOs::Darwin))
        steps::create_folders(run,
                              {&InstalledLayout::install_dir, &InstalledLayout::component_dir});
    steps::create_folders(run,
                          {&InstalledLayout::user_data_dir, &InstalledLayout::binaries_dir,
                           &InstalledLayout::user_temp_dir});
    return done();
}

Outcome<> stop_product(RunContext &run)
{
    steps::stop_product(run);
    steps::remove_previous_copies(run);
    return done();
}

Outcome<> write_uninstall_entry(RunContext &run)
{
    return steps::write_uninstall_entry(run, steps::InstallDate::keep);
}

Outcome<> write_desktop_entry(RunContext &run)
{
    return steps::write_desktop_entry(run, steps::DesktopEntry::desktop);
}

Outcome<> write_start_menu_entry(RunContext &run)
{
    return steps::write_desktop_entry(run, steps::DesktopEntry::start_menu);
}

Outcome<> remove_archives(RunContext &run)
{
    steps::remove_archives(run);
    return done();
}

Outcome<> remove_darwin_installer_copy(RunContext &run)
{
    run.info("Binaries are outdated, updating to version " + *run.versions.binaries + ".");
    steps::remove_installer_copy(run);
    return done();
}

Outcome<> extract_darwin_binaries(RunContext &run)
{
    if (!steps::extract_component(run, Component::binaries,
                                  {.destination = &InstalledLayout::binaries_dir}))
        return Failure {};
    steps::make_installer_copy_runnable(run);
    run.events.hide_spinner();
    return done();
}

} // namespace

Updater::Updater(std::shared_ptr<const Configuration> configuration, VeskReporter *linker_,
                 QObject *parent)
    : VeskBaseManager(std::move(configuration), linker_, EngineFlow::update,
                      {Report::status, Report::statistics, Report::task_progress, Report::task_bar,
                       Report::spinner},
                      parent)
{ }

Updater::~Updater()
{
    end_run_before_destruction();
}

ComponentVersions Updater::latest_versions() const
{
    return {latest_application_version, latest_model_version, latest_binaries_version};
}

InstalledLayout Updater::layout() const
{
    const Outcome<QString> install_dir = configured_install_directory(app_config);
    if (!install_dir)
        throw std::runtime_error(install_dir.failure().message.toStdString());
    return installed_layout(configuration(),
                            LayoutInputs::from_host(target_os(), install_dir.value()));
}

DirectoryMap Updater::application_directories() const
{
    return directory_map(layout(), target_os(), EngineFlow::update, latest_versions());
}

bool Updater::initialize()
{
    report_status(events(), QStringLiteral("Reading application configuration..."));
    app_config = ConfigurationFile(configuration(), diagnostics()).read();
    if (!app_config) {
        diagnostics().error(QStringLiteral("Application configuration could not be read."));
        return false;
    }
    report_status(events(), QStringLiteral("Fetching latest versions..."));
    const auto section = get_available_versions();
    if (!section || section->empty()) {
        diagnostics().error(QStringLiteral("Latest versions could not be retrieved."));
        return false;
    }
    QString error;
    try {
        Outcome<QString> application = configuration_text(*app_config, "application_version");
        Outcome<QString> models = configuration_text(*app_config, "model_version");
        Outcome<QString> binaries = configuration_text(*app_config, "binaries_version");
        for (const Outcome<QString> *current : {&application, &models, &binaries}) {
            if (!*current && error.isEmpty())
                error = current->failure().message;
        }
        if (error.isEmpty()) {
            current_application_version = application.value();
            current_model_version = models.value();
            current_binaries_version = binaries.value();
            // What this installation is offered: its bucket counts only while a version is
            // rolled out to a part of the installations.
            rollout_bucket.reset();
            if (release_rollout().has_partial_share())
                rollout_bucket = installation_bucket();
            const ComponentVersions offered = offered_versions_of(
                *section,
                {current_application_version, current_model_version, current_binaries_version},
                rollout_bucket.value_or(0), release_rollout());
            latest_application_version = offered.application;
            latest_model_version = offered.models;
            latest_binaries_version = offered.binaries;
            return true;
        }
    } catch (const std::exception &thrown) {
        error = QString::fromUtf8(thrown.what());
    }
    diagnostics().error(QStringLiteral("Error getting the latest version: ") + error);
    return false;
}

int Updater::installation_bucket()
{
    if (const std::optional<int> kept = rollout_bucket_of(*app_config))
        return *kept;
    const int drawn = release::draw_rollout_bucket();
    if (!check_only()) {
        // Kept, so that every later run answers the same; a file that cannot take it only
        // costs this answer its stability.
        if (ConfigurationFile(configuration(), diagnostics()).store_rollout_bucket(drawn))
            (*app_config)[ROLLOUT_BUCKET_KEY] = drawn;
    }
    return drawn;
}

bool Updater::needs_update(Component component) const
{
    struct Versions
    {
        const std::optional<QString> &latest;
        const std::optional<QString> &current;
        const char *name; // in the messages
        QString InstalledLayout::*marker; // the component's files
    };
    const Versions versions = component == Component::application
        ? Versions {latest_application_version, current_application_version, "application",
                    &InstalledLayout::executable_path}
        : component == Component::models
        ? Versions {latest_model_version, current_model_version, "model",
                    &InstalledLayout::models_dir}
        : Versions {latest_binaries_version, current_binaries_version, "binaries",
                    &InstalledLayout::installer_path};
    if (!versions.latest)
        throw std::runtime_error(std::string("Latest ") + versions.name + " version is not set.");
    if (!versions.current)
        throw std::runtime_error(std::string("Current ") + versions.name + " version is not set.");
    // Plain inequality, not an ordering: going back to an older published version is an update.
    if (*versions.latest != *versions.current)
        return true;
    return !steps::path_exists(layout().*versions.marker);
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

RunResult Updater::update_application()
{
    RunContext run = run_context();
    try {
        return update(run);
    } catch (const std::exception &error) {
        // Every step guards itself; this catches what no guard expects, so that the run still
        // ends on the error page.
        const QString text = QString::fromUtf8(error.what());
        diagnostics().error("Error updating: " + text);
        return RunResult::failure("Unable to update " + kName + ": " + text);
    }
}

// The update: what is installed and published, the product stopped; then the plan (which
// components differ) and each planned component replaced, the bundle's way on macOS.
RunResult Updater::update(RunContext &run)
{
    if (const Outcome<> prepared = run_rows(run, preparation_rows()); !prepared)
        return ended_by(run, prepared.failure());

    plan_ = {application_needs_update(), models_need_update(), binaries_need_update()};
    if (!plan_.application && !plan_.models && !plan_.binaries) {
        // Said on the page, and on standard output for the logs of unattended runs.
        run.status(kName + " is already up-to-date.");
        run.info(kName + " is already up-to-date.");
        return RunResult::nothing_to_do(kName + " is already up-to-date!");
    }

    const bool darwin = run.on(TargetOs::Darwin);
    if (const Outcome<> updated = run_rows(run, darwin ? darwin_rows() : standard_rows()); !updated)
        return ended_by(run, updated.failure());
    // The update itself is complete; the user learns why files of the previous version are
    // still on disk and that they are not forgotten.
    if (!darwin && !steps::previous_copies(run).empty())
        return RunResult::success(kName
                                  + " Updated Successfully! Some files of the previous version "
                                    "were still in use; the next update removes them.");
    return RunResult::success(kName + " Updated Successfully!");
}

// What is installed and what is published; the folders checked before anything is fetched;
// the product stopped (not on macOS, where the privileged script replaces the bundle).
std::vector<Row> Updater::preparation_rows()
{
    return {
        {{show_spinner},
         [this](RunContext &context) -> Outcome<> {
             if (!initialize())
                 return Failure {};
             context.versions = latest_versions();
             return done();
         },
         ends_with(kInitializationFailure)},
        {{},
         [this](RunContext &context) { return steps::read_installation(context, app_config); },
         unusable_configuration()},
        {{}, product_is_installed, ends_with(kNotInstalled)},
        // Before the product is stopped and anything is fetched: the folders can be written and
        // their disks have room for what the update needs.
        {{}, steps::check_installation_writable, unwritable_folder_failure()},
        {{}, [this](RunContext &context) { return check_free_space(context); }, as_the_step_says()},
        {{}, steps::protect_shared_folders, ends_with(kFoldersFailure)},
        {{}, create_updated_folders},
        {{status("Preparing Update for " + kName)},
         stop_product,
         {},
         0,
         [](const RunContext &context) {
             return !context.on(TargetOs::Darwin);
         }},
        {{pause(flows::kSpinnerPause)},
         {},
         {},
         0,
         [](const RunContext &context) {
             return context.on(TargetOs::Darwin);
         }},
        {{hide_spinner}},
    };
}

// The disks have room for the components that differ, each downloaded before its extraction
// (all before any extraction on macOS).
Outcome<> Updater::check_free_space(const RunContext &run) const
{
    std::vector<steps::PlannedComponent> updated;
    for (const steps::PlannedComponent &planned : updated_components()) {
        if (needs_update(planned.component))
            updated.push_back(planned);
    }
    return steps::check_free_space(run, updated,
                                   run.on(TargetOs::Darwin)
                                       ? steps::DownloadOrder::all_before_extracting
                                       : steps::DownloadOrder::each_before_its_extraction);
}

// A planned component: downloaded (or updated by its changed members), then replaced.
std::vector<Row> Updater::component_rows(Component component)
{
    return {
        {{clear_bar, status(downloading(component))},
         fetch_step(component),
         ends_with(download_failure(component)),
         1,
         when_planned(component)},
        {{clear_bar, status(updating(component))},
         replace_step(component),
         ends_with(extraction_failure(component)),
         1,
         when_planned(component)},
    };
}

// After a new application: the uninstall entry and shortcuts (Windows), the desktop entries
// (Linux).
std::vector<Row> Updater::entry_rows()
{
    const auto after_application_on = [this](TargetOs os) -> Condition {
        return [this, os](const RunContext &context) {
            return plan_.application && context.on(os);
        };
    };
    const Condition on_windows = after_application_on(TargetOs::Windows);
    const Condition on_linux = after_application_on(TargetOs::Linux);
    return {
        {{}, write_uninstall_entry, ends_with(kRegistryFailure), 0, on_windows},
        {{}, steps::create_desktop_shortcut, ends_with(kDesktopShortcutFailure), 0, on_windows},
        {{},
         steps::create_start_menu_shortcut,
         ends_with(kStartMenuShortcutFailure),
         0,
         on_windows},
        {{}, write_desktop_entry, ends_with(kDesktopShortcutFailure), 0, on_linux},
        {{}, write_start_menu_entry, ends_with(kStartMenuShortcutFailure), 0, on_linux},
    };
}

// Windows and Linux: each component downloaded and replaced in turn, the entries rewritten
// after a new application; then permissions, versions and the archives.
std::vector<Row> Updater::standard_rows()
{
    std::vector<Row> rows = component_rows(Component::application);
    append(rows, entry_rows());
    append(rows, component_rows(Component::models));
    append(rows, component_rows(Component::binaries));
    append(rows,
           {
               {{show_spinner, status(QStringLiteral("Setting user permissions"))},
                warning_only(steps::grant_permissions,
                             QStringLiteral("Could not set user permissions on installation "
                                            "directory."))},
               {{},
                warning_only(steps::record_versions,
                             QStringLiteral("Error updating application configuration."))},
               {{}, remove_archives},
               {{hide_spinner, status(kName + " Updated Successfully.")}},
           });
    return rows;
}

// macOS: the bundle and the models through one privileged script; the binaries folder is the
// user's own.
std::vector<Row> Updater::darwin_rows()
{
    return {
        {{clear_bar, status(downloading(Component::application))},
         steps::download_step(Component::application),
         ends_with(download_failure(Component::application)),
         1,
         when_planned(Component::application)},
        {{clear_bar, status(darwin_models_download())},
         steps::download_step(Component::models),
         ends_with(kDarwinModelsDownloadFailure),
         1,
         when_planned(Component::models)},
        {{clear_bar, status(updating(Component::application)), show_spinner},
         [this](RunContext &context) { return run_darwin_script(context); },
         elevated_update_failure(),
         0,
         [this](const RunContext &) {
             return plan_.application || plan_.models;
         }},
        {{}, remove_darwin_installer_copy, {}, 0, when_planned(Component::binaries)},
        {{clear_bar, status(downloading(Component::binaries))},
         steps::download_step(Component::binaries),
         ends_with(download_failure(Component::binaries)),
         1,
         when_planned(Component::binaries)},
        {{show_spinner, clear_bar, status(updating(Component::binaries))},
         extract_darwin_binaries,
         ends_with(extraction_failure(Component::binaries)),
         1,
         when_planned(Component::binaries)},
        {{},
         warning_only(steps::record_versions,
                      QStringLiteral("Error updating application configuration."))},
        {{status(QStringLiteral("Cleaning up temporary files..."))}, remove_archives},
        {{status(kName + " Updated Successfully.")}},
    };
}

Outcome<> Updater::run_darwin_script(RunContext &run) const
{
    const Outcome<> updated = steps::run_elevated_script(
        run,
        [this, &run] { return elevated_update_commands(run, plan_.application, plan_.models); },
        elevated_update_texts());
    run.events.hide_spinner();
    return updated;
}

Condition Updater::when_planned(Component component) const
{
    return [this, component](const RunContext &) {
        switch (component) {
        case Component::application:
            return plan_.application;
        case Component::models:
            return plan_.models;
        case Component::binaries:
            break;
        }
        return plan_.binaries;
    };
}

void Updater::launch_application()
{
    RunContext run = run_context();
    run.layout = layout();
    steps::launch_product(run);
}

void Updater::start_check_worker()
{
    start_run(
        [this] {
            health_ = check_installation(*this);
            return RunResult::success(health_.summary);
        },
        {});
}

void Updater::start_update_worker()
{
    start_run([this] { return update_application(); },
              {kName + " updated successfully.", "Error updating " + kName + "."});
}

} // namespace vesk
