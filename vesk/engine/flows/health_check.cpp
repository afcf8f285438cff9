// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/health_check.h"

#include "vesk/engine/flows/updater.h"
#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/support/host_path.h"

#include <QFileInfo>

#include <filesystem>

namespace vesk {

namespace {

const QString &kName = VeskText::APP_NAME;

// Where each component's archive was extracted, and the file or folder without which it is
// not there at all (for an installation made before installed files were recorded).
struct ComponentPlace
{
    // Pointers to members of InstalledLayout, read through layout.*place.destination and
    // layout.*place.marker.
    Component component;
    QString InstalledLayout::*destination;
    QString InstalledLayout::*marker;
};

// The check below walks these rows in order, so damaged files are reported application first, then
// models, then binaries.
const ComponentPlace kPlaces[] = {
    {Component::application, &InstalledLayout::install_dir, &InstalledLayout::executable_path},
    {Component::models, &InstalledLayout::component_dir, &InstalledLayout::models_dir},
    {Component::binaries, &InstalledLayout::binaries_dir, &InstalledLayout::installer_path},
};

// Binaries falls through to the return after the switch, so every path returns a word.
QString component_word(Component component)
{
    switch (component) {
    case Component::application:
        return QStringLiteral("application");
    case Component::models:
        return QStringLiteral("models");
    case Component::binaries:
        break;
    }
    return QStringLiteral("binaries");
}

// "application 1.2.0, models 1.2.0": the components whose offered version differs.
QString differing(const ComponentVersions &from, const ComponentVersions &to)
{
    QStringList parts;
    for (const ComponentInfo &info : components()) {
        const auto &before = component_version(from, info.component);
        const auto &after = component_version(to, info.component);
        // A component is listed only when an offered version exists and differs from the installed
        // one. An installed version of nullopt against an offered "1.2.0" counts as differing.
        if (after && before != after)
            parts << component_word(info.component) + u' ' + *after;
    }
    return parts.join(QStringLiteral(", "));
}

// Takes the health by value, so the caller's copy is left unchanged unless it is moved in.
InstallationHealth ends(InstallationHealth health, InstallationHealth::State state,
                        const QString &summary)
{
    health.state = state;
    health.summary = summary;
    return health;
}

} // namespace

InstallationHealth check_installation(Updater &updater)
{
    using State = InstallationHealth::State;
    // Check-only is set on the updater before its configuration is read or it is initialized.
    updater.set_check_only(true);
    const Configuration &configuration = updater.configuration();
    DiagnosticSink &lines = updater.diagnostics();
    InstallationHealth health;

    const ConfigurationFile file(configuration, lines);
    // With no configuration file at all, the product is not installed rather than damaged.
    if (!QFileInfo::exists(file.path())) {
        lines.info(kName + " is not installed.");
        return ends(health, State::not_installed, kName + " is not installed.");
    }
    const std::optional<nlohmann::ordered_json> config = file.read();
    const Outcome<QString> install_dir = configured_install_directory(config);
    // A configuration file that exists but yields no install directory makes the installation
    // damaged, with that failure's message.
    if (!install_dir) {
        const QString summary = kName + " is damaged: " + install_dir.failure().message;
        lines.error(summary);
        return ends(health, State::damaged, summary);
    }
    const InstalledLayout layout = installed_layout(
        configuration, LayoutInputs::from_host(updater.target_os(), install_dir.value()));
    // The configuration file outlives an uninstallation: the product is installed while its
    // executable is there (as the run's log says too).
    if (!QFileInfo::exists(layout.executable_path)) {
        lines.info(kName + " is not installed.");
        return ends(health, State::not_installed, kName + " is not installed.");
    }

    for (const ComponentPlace &place : kPlaces) {
        // A component with a record of installed files has each recorded file checked. Without a
        // record, only the marker's existence is checked, and it is reported as "missing".
        const std::optional<InstalledFiles> record = read_installed_files(*config, place.component);
        if (!record) {
            // No record (an installation older than the record): the component is there or not.
            if (!QFileInfo::exists(layout.*place.marker))
                health.damaged.emplace_back(
                    place.component,
                    DamagedFile {utf8_path(host_path(layout.*place.marker)), "missing"});
            continue;
        }
        // Each damaged file from the destination folder is tagged with its component.
        for (DamagedFile &damaged : damaged_files(host_path(layout.*place.destination), *record))
            health.damaged.emplace_back(place.component, std::move(damaged));
    }
    // Every damaged file gets its own warning before the server is asked.
    for (const auto &[component, damaged] : health.damaged)
        lines.warning("Damaged " + component_word(component) + " file "
                      + QString::fromStdString(damaged.path) + ": "
                      + QString::fromStdString(damaged.reason));

    // What the server offers this installation, as an update would see it, written nowhere.
    const bool answered = updater.initialize();
    // Installed and offered versions are filled only when the server answered; otherwise both keep
    // their defaults.
    if (answered) {
        health.installed = {updater.current_application_version, updater.current_model_version,
                            updater.current_binaries_version};
        health.offered = {updater.latest_application_version, updater.latest_model_version,
                          updater.latest_binaries_version};
    }
    QString summary;
    State state = State::whole_and_current;
    // Damage takes precedence over an unreachable server, which takes precedence over an offered
    // update. One damaged file reads "1 installed file is missing or changed."
    if (!health.damaged.empty()) {
        state = State::damaged;
        summary = kName + " is damaged: " + QString::number(health.damaged.size())
            + (health.damaged.size() == 1 ? " installed file is" : " installed files are")
            + " missing or changed.";
    } else if (!answered) {
        state = State::server_unreachable;
        summary = QStringLiteral("The distribution server cannot be reached or offers no release "
                                 "this installer accepts.");
    } else if (const QString offered = differing(health.installed, health.offered);
               !offered.isEmpty()) {
        state = State::update_offered;
        summary = "An update of " + kName + " is offered: " + offered + '.';
    } else {
        // An unknown application version prints as empty text.
        summary = kName + ' ' + health.installed.application.value_or(QString())
            + " is whole and up to date.";
    }
    // Only a whole installation and an offered update are logged as info; damage and an
    // unreachable server are logged as warnings.
    if (state == State::whole_and_current || state == State::update_offered)
        lines.info(summary);
    else
        lines.warning(summary);
    // The damaged list is moved into the result rather than copied.
    return ends(std::move(health), state, summary);
}

} // namespace vesk
