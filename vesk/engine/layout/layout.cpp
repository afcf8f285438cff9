// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/layout/layout.h"

#include "vesk/config/config.h"

#include <QDir>

#include <stdexcept>

namespace vesk {

// Builds the inputs from the running process; the lookup lambda captures nothing, so it stays
// valid after this returns.
LayoutInputs LayoutInputs::from_host(TargetOs os, const QString &install_dir)
{
    LayoutInputs inputs;
    inputs.os = os;
    inputs.install_dir = install_dir;
    inputs.home_directory = QDir::toNativeSeparators(QDir::homePath());
    // An unset variable gives nullopt, while one set to an empty value gives an empty string; the
    // Linux XDG helper below treats that empty string like an unset variable.
    inputs.environment = [](const QString &name) -> std::optional<QString> {
        const QByteArray key = name.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
    return inputs;
}

// Paths shared by all systems are copied from the configuration as they are; only the install
// folder is normalised, and the per-system fields are assigned only in the branch for the target
// system.
InstalledLayout installed_layout(const Configuration &configuration, const LayoutInputs &in)
{
    const Configuration::Paths &paths = configuration.paths;
    const QString &name = VeskText::APP_NAME;
    const QString &abbreviation = VeskText::APP_ABBREVIATION;
    auto join = [&in](std::initializer_list<QString> parts) {
        return join_path(in.os, parts);
    };
    // When no lookup function is supplied, every variable reads as unset, so Windows falls back to
    // the literal defaults and Linux to folders below the home directory.
    auto environment = [&in](const char *variable) -> std::optional<QString> {
        return in.environment ? in.environment(QString::fromLatin1(variable)) : std::nullopt;
    };

    InstalledLayout layout;
    // Every entrance of an install folder (the folder dialog, /dir, the configuration file of an
    // earlier version) passes here: each path below, and so the registry, the shortcuts, the
    // pages and the log, has the system's own form.
    layout.install_dir = native_folder_path(in.os, in.install_dir);
    layout.component_dir = paths.component_dir;
    layout.models_dir = join({paths.component_dir, "models"});
    layout.user_data_dir = paths.user_data_dir;
    layout.user_temp_dir = paths.user_temp_dir;
    layout.cache_dir = paths.cache_dir;
    layout.binaries_dir = paths.binaries_dir;
    layout.installer_path = paths.installer_path;

    switch (in.os) {
    case TargetOs::Windows:
        layout.executable_dir = join({layout.install_dir, name});
        layout.executable_path = join({layout.executable_dir, abbreviation + ".exe"});
        // The fallback applies only when ProgramData is unset; a set but empty value is joined as
        // it stands.
        layout.public_start_menu_directory
            = join({environment("ProgramData").value_or(QStringLiteral("C:\\ProgramData")),
                    "Microsoft", "Windows", "Start Menu", "Programs", name});
        layout.public_start_menu_shortcut
            = join({layout.public_start_menu_directory, name + ".lnk"});
        layout.public_desktop_shortcut
            = join({environment("PUBLIC").value_or(QStringLiteral("C:\\Users\\Public")), "Desktop",
                    name + ".lnk"});
        // The per-user Start Menu is built from the home directory rather than from an environment
        // variable.
        layout.user_start_menu_directory
            = join({in.home_directory, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                    "Programs", name});
        layout.user_start_menu_shortcut = join({layout.user_start_menu_directory, name + ".lnk"});
        layout.user_desktop_shortcut = join({in.home_directory, "Desktop", name + ".lnk"});
        layout.registry_key_path = paths.registry_key_path;
        layout.installed_ico_path
            = join({layout.executable_dir, "vesk", "assets", "ui", "icons", abbreviation + ".ico"});
        break;
    case TargetOs::Darwin:
        layout.executable_dir = join({layout.install_dir, name + ".app"});
        layout.executable_path = join({layout.executable_dir, "Contents", "MacOS", abbreviation});
        break;
    case TargetOs::Linux: {
        // XDG base directories: unset, empty or relative values give the default.
        auto xdg = [&](const char *variable, std::initializer_list<QString> default_below_home) {
            const auto value = environment(variable);
            if (value && value->startsWith(QLatin1Char('/')))
                return *value;
            QString path = in.home_directory;
            for (const QString &part : default_below_home)
                path = join({path, part});
            return path;
        };
        layout.executable_dir = join({layout.install_dir, name});
        layout.executable_path = join({layout.executable_dir, abbreviation});
        layout.start_menu_entry
            = join({xdg("XDG_DATA_HOME", {".local", "share"}), "applications", name + ".desktop"});
        layout.desktop_entry = join({xdg("XDG_DESKTOP_DIR", {"Desktop"}), name + ".desktop"});
        layout.installed_icon_path
            = join({layout.executable_dir, "vesk", "assets", "ui", "icons", abbreviation + ".png"});
        break;
    }
    }
    return layout;
}

// Linear scan in insertion order, so if a key was added twice the first path wins; the exception
// names the missing key.
QString DirectoryMap::operator[](const QString &key) const
{
    for (const auto &[name, path] : entries_) {
        if (name == key)
            return path;
    }
    throw std::out_of_range("no directory named " + key.toStdString());
}

// Same scan without throwing; use it before reading keys that only some flows add, such as
// app_cache_dir or app_models_dir.
bool DirectoryMap::contains(const QString &key) const
{
    for (const auto &entry : entries_) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// The order of the add calls is the order entries() reports; the cache folder is added only for
// uninstall and the models folder only for update, and the shortcut and icon keys differ between
// Windows and Linux, with none for macOS.
DirectoryMap directory_map(const InstalledLayout &layout, TargetOs os, EngineFlow flow,
                           const ComponentVersions &versions)
{
    const bool windows = os == TargetOs::Windows;
    const bool is_linux = os == TargetOs::Linux;

    DirectoryMap map;
    map.add("app_install_dir", layout.install_dir);
    map.add("app_executable_dir", layout.executable_dir);
    map.add("app_executable_path", layout.executable_path);
    map.add("app_component_dir", layout.component_dir);
    map.add("app_user_data_dir", layout.user_data_dir);
    map.add("app_user_temp_dir", layout.user_temp_dir);
    if (flow == EngineFlow::uninstall)
        map.add("app_cache_dir", layout.cache_dir);
    map.add("app_binaries_dir", layout.binaries_dir);
    map.add("app_installer_path", layout.installer_path);
    if (windows) {
        map.add("app_public_start_menu_directory_path", layout.public_start_menu_directory);
        map.add("app_public_start_menu_shortcut_path", layout.public_start_menu_shortcut);
        map.add("app_public_desktop_shortcut_path", layout.public_desktop_shortcut);
        map.add("app_user_start_menu_directory_path", layout.user_start_menu_directory);
        map.add("app_user_start_menu_shortcut_path", layout.user_start_menu_shortcut);
        map.add("app_user_desktop_shortcut_path", layout.user_desktop_shortcut);
        map.add("app_windows_registry_key_path", layout.registry_key_path);
    } else if (is_linux) {
        map.add("app_start_menu_shortcut_path", layout.start_menu_entry);
        map.add("app_desktop_shortcut_path", layout.desktop_entry);
    }
    if (flow == EngineFlow::update)
        map.add("app_models_dir", layout.models_dir);
    if (windows)
        map.add("app_installed_ico_path", layout.installed_ico_path);
    else if (is_linux)
        map.add("app_installed_icon_path", layout.installed_icon_path);

    // Uninstall returns before the version checks, so it needs no known versions; every other flow
    // throws on the first missing version, and the partly built map is discarded.
    if (flow == EngineFlow::uninstall)
        return map;
    if (!versions.application)
        throw std::runtime_error("Latest application version is not set.");
    if (!versions.models)
        throw std::runtime_error("Latest model version is not set.");
    if (!versions.binaries)
        throw std::runtime_error("Latest binaries version is not set.");
    // Adds one download path per component, placed directly in the user temp folder, with a file
    // name built from the component and its version; each key comes from the component's own
    // download_path_key.
    for (const ComponentInfo &component : components())
        map.add(component.download_path_key,
                join_path(os,
                          {layout.user_temp_dir,
                           archive_file_name(component.component,
                                             *component_version(versions, component.component))}));
    return map;
}

} // namespace vesk
