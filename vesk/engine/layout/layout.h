// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Where an installation lives: every path that the install, update and uninstall flows touch,
// computed by one pure function per OS from the configuration, the install directory, the home
// directory and the environment. The steps read its fields; the string-keyed directory map of
// each engine is a view derived from it.

#include "vesk/config/config.h"
#include "vesk/engine/core/engine_flow.h"
#include "vesk/engine/release/components.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vesk {

// What the layout is a function of besides the configuration.
struct LayoutInputs
{
    TargetOs os = TargetOs::Linux;
    QString install_dir;
    QString home_directory;
    // ProgramData, PUBLIC (Windows), XDG_DATA_HOME, XDG_DESKTOP_DIR (Linux); nullopt: not set.
    std::function<std::optional<QString>(const QString &name)> environment;

    // The running process's home directory and environment.
    static LayoutInputs from_host(TargetOs os, const QString &install_dir);
};

// Every installed path. Fields an OS does not have stay empty.
struct InstalledLayout
{
    QString install_dir;
    QString executable_dir; // the folder the application archive brings (the bundle on macOS)
    QString executable_path;
    QString component_dir;
    QString models_dir;
    QString user_data_dir;
    QString user_temp_dir;
    QString cache_dir;
    QString binaries_dir;
    QString installer_path;
    // Windows
    QString public_start_menu_directory;
    QString public_start_menu_shortcut;
    QString public_desktop_shortcut;
    QString user_start_menu_directory;
    QString user_start_menu_shortcut;
    QString user_desktop_shortcut;
    QString registry_key_path;
    QString installed_ico_path;
    // Linux: the two desktop entries and the icon they show.
    QString start_menu_entry;
    QString desktop_entry;
    QString installed_icon_path;
};

InstalledLayout installed_layout(const Configuration &configuration, const LayoutInputs &inputs);

// Key and path pairs in a fixed order; reading a missing key throws std::out_of_range.
class DirectoryMap
{
public:
    void add(const QString &key, const QString &path) { entries_.emplace_back(key, path); }
    QString operator[](const QString &key) const;
    bool contains(const QString &key) const;
    const std::vector<std::pair<QString, QString>> &entries() const { return entries_; }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

// The directory map of a flow's engine, keys in its documented order: the installer's and the
// updater's end with the three archive paths (and so need every version: a missing one throws
// "Latest ... version is not set."), the updater's has "app_models_dir", the uninstaller's
// "app_cache_dir" and no archive paths.
DirectoryMap directory_map(const InstalledLayout &layout, TargetOs os, EngineFlow flow,
                           const ComponentVersions &versions = {});

} // namespace vesk
