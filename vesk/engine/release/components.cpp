// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/components.h"

#include "vesk/config/config.h"
#include "vesk/engine/release/release_naming.h"
#include "vesk/engine/release/versions_file.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace vesk {

namespace {

// Maps a component to the release tool's archive kind, which names its URL folder, archive file
// name and relative path.
release::ArchiveKind archive_kind(Component component)
{
    // Binaries breaks out of the switch rather than returning inside it, so a value outside the
    // three enumerators also falls through to Binaries.
    switch (component) {
    case Component::application:
        return release::ArchiveKind::Application;
    case Component::models:
        return release::ArchiveKind::Models;
    case Component::binaries:
        break;
    }
    return release::ArchiveKind::Binaries;
}

// Builds one table row: the archive type is the release tool's folder name for the component's
// archive kind, so the URL folder and the component's name for it cannot drift apart.
ComponentInfo describe(Component component, const char *versions_key, const char *download_path_key)
{
    return {component, QString::fromStdString(release::archive_folder(archive_kind(component))),
            QString::fromLatin1(versions_key), QString::fromLatin1(download_path_key)};
}

} // namespace

const std::array<ComponentInfo, 3> &components()
{
    // Built once on first use. Rows must stay in the enum's order, because component_info indexes
    // this table by the enumerator's numeric value.
    static const std::array<ComponentInfo, 3> table {
        describe(Component::application, "APPLICATION", "app_download_zip_path"),
        describe(Component::models, "MODEL", "models_download_zip_path"),
        describe(Component::binaries, "BINARIES", "binaries_download_zip_path"),
    };
    return table;
}

const ComponentInfo &component_info(Component component)
{
    // Index 0, 1 and 2 are application, models and binaries; this relies on the table order above.
    return components()[static_cast<std::size_t>(component)];
}

std::optional<Component> component_for_archive_type(const QString &archive_type)
{
    // Linear search over the three rows; the match is exact and case-sensitive against the folder
    // names.
    for (const ComponentInfo &info : components()) {
        if (info.archive_type == archive_type)
            return info.component;
    }
    return std::nullopt;
}

const std::optional<QString> &component_version(const ComponentVersions &versions,
                                                Component component)
{
    // Same fall-through shape as archive_kind: anything that is not application or models yields
    // the binaries entry. The returned reference points into `versions` and lives only as long as
    // it does.
    switch (component) {
    case Component::application:
        return versions.application;
    case Component::models:
        return versions.models;
    case Component::binaries:
        break;
    }
    return versions.binaries;
}

QString archive_file_name(Component component, const QString &version)
{
    // The application abbreviation is passed through, because the application archive's file name
    // is built from it rather than from the folder name.
    return QString::fromStdString(release::archive_file_name(
        archive_kind(component), version.toStdString(), VeskText::APP_ABBREVIATION.toStdString()));
}

QString archive_relative_path(Component component, const QString &version, TargetOs os)
{
    // os_name gives the folder under the version, as in ".../2.0.1/Windows/...".
    return QString::fromStdString(release::archive_relative_path(
        archive_kind(component), version.toStdString(), os_name(os).toStdString(),
        VeskText::APP_ABBREVIATION.toStdString()));
}

QString archive_url(const QString &base_url, Component component, const QString &version,
                    TargetOs os)
{
    // No slash handling: a base URL that already ends in "/" yields a double slash.
    return base_url + QLatin1Char('/') + archive_relative_path(component, version, os);
}

QStringList archive_urls(const QStringList &mirrors, Component component, const QString &version,
                         TargetOs os)
{
    // An empty mirror list gives an empty list; one URL per mirror, no duplicates removed.
    QStringList urls;
    for (const QString &mirror : mirrors)
        urls.append(archive_url(mirror, component, version, os));
    return urls;
}

std::optional<release::ArchiveRecord> archive_record(const release::ReleaseIntegrity &integrity,
                                                     Component component, const QString &version,
                                                     TargetOs os)
{
    // The key is the same relative path that archive_url appends to a base URL, so the record
    // found is the one for the archive that would be downloaded. The record is copied out.
    if (const release::ArchiveRecord *found
        = integrity.find(archive_relative_path(component, version, os).toStdString()))
        return *found;
    return std::nullopt;
}

bool is_valid_version(const QString &version)
{
    return release::is_valid_version(version.toStdString());
}

namespace {

// Each component's version, chosen from its list by `choose` (nullopt: the list offers none,
// `none_reason` says so); a missing or empty list or a version that breaks the rule throws
// std::runtime_error with the reason.
ComponentVersions versions_of(const VersionSection &section,
                              const std::function<std::optional<std::string>(
                                  const ComponentInfo &, const std::vector<std::string> &)> &choose,
                              const char *none_reason)
{
    // Applied to each component in turn; the first list that fails throws, and the later
    // components are not read.
    auto chosen = [&](const ComponentInfo &component) {
        const std::string key = component.versions_key.toStdString();
        const auto list = section.versions(component.versions_key);
        if (!list)
            throw std::runtime_error("missing key '" + key + "'");
        if (list->empty())
            throw std::runtime_error("the list '" + key + "' is empty");
        // Converted to std::string because the choosing functions belong to the Qt-free release
        // code.
        std::vector<std::string> versions;
        for (const QString &version : *list)
            versions.push_back(version.toStdString());
        const std::optional<std::string> version = choose(component, versions);
        if (!version)
            throw std::runtime_error("the list '" + key + "' has " + none_reason);
        // The chosen version is checked even when it came from the list, because it goes into
        // paths and URLs.
        if (!release::is_valid_version(*version))
            throw std::runtime_error("the version \"" + *version + "\" in '" + key
                                     + "' is not a plain version (letters, digits, '.', '_', "
                                       "'-', not starting with '.' or '-', at most 64)");
        return QString::fromStdString(*version);
    };
    ComponentVersions versions;
    // Filled in the fixed order application, models, binaries, so an error always concerns the
    // earliest failing list.
    versions.application = chosen(component_info(Component::application));
    versions.models = chosen(component_info(Component::models));
    versions.binaries = chosen(component_info(Component::binaries));
    return versions;
}

} // namespace

ComponentVersions fresh_install_versions_of(const VersionSection &section,
                                            const release::ReleaseRollout &rollout)
{
    return versions_of(
        section,
        [&rollout](const ComponentInfo &, const std::vector<std::string> &list) {
            // The rollout decides which versions count as released to every installation; nullopt
            // here produces the "no version released to every installation" error.
            return release::fresh_install_version(list, rollout);
        },
        "no version released to every installation");
}

ComponentVersions offered_versions_of(const VersionSection &section,
                                      const ComponentVersions &installed, int bucket,
                                      const release::ReleaseRollout &rollout)
{
    return versions_of(
        section,
        [&](const ComponentInfo &component, const std::vector<std::string> &list) {
            // A component with no installed version gives an empty string as the current version.
            const std::string current = component_version(installed, component.component)
                                            .value_or(QString())
                                            .toStdString();
            // Nothing offered: the installation keeps what it has.
            return std::optional<std::string>(
                release::offered_version(list, current, bucket, rollout).value_or(current));
        },
        "no version");
}

} // namespace vesk
