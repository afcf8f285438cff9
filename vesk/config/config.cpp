// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/config.h"

#include "vesk/config/build_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSysInfo>

#include <stdexcept>

#if defined(Q_OS_WIN)
#include "vesk/config/windows_api.h"
#else
#include <dlfcn.h>
#endif

namespace vesk {

namespace {

QString g_configured_os_name;

bool is_windows(const QString &os_name)
{
    return os_name == QLatin1String("Windows");
}

QChar separator_for(const QString &os_name)
{
    return is_windows(os_name) ? QLatin1Char('\\') : QLatin1Char('/');
}

bool is_separator(const QString &os_name, QChar c)
{
    // Windows accepts both forms, so a %TEMP% ending in "/" must not get a second one either.
    return c == QLatin1Char('/') || (is_windows(os_name) && c == QLatin1Char('\\'));
}

// The directories of every supported OS, computed from the inputs alone so that any OS's table
// can be checked on any host.
struct DirectoryRules
{
    const ConfigurationInputs &in;

    QString env_or(const QString &name, const QString &fallback) const
    {
        const auto value = in.environment ? in.environment(name) : std::nullopt;
        return value ? *value : fallback; // an empty value is used as it is
    }

    // XDG base directories: unset, empty or relative values are invalid and give the default.
    QString xdg(const QString &name, std::initializer_list<QString> default_below_home) const
    {
        const auto value = in.environment ? in.environment(name) : std::nullopt;
        if (value && value->startsWith(QLatin1Char('/')))
            return *value;
        QString result = in.home_directory;
        for (const QString &part : default_below_home)
            result = join_path(in.os_name, {result, part});
        return result;
    }

    QString join(std::initializer_list<QString> parts) const
    {
        return join_path(in.os_name, parts);
    }

    const QString &publisher() const { return VeskText::PUBLISHER; }
    const QString &app() const { return VeskText::APP_NAME; }

    std::optional<QString> __get_app_default_install_dir_by_os__() const
    {
        if (is_windows(in.os_name))
            return join({env_or("ProgramFiles", "C:\\Program Files"), publisher()});
        if (in.os_name == QLatin1String("Darwin"))
            return QStringLiteral("/Applications");
        if (in.os_name == QLatin1String("Linux"))
            return join({in.home_directory, ".local", "opt", publisher()});
        return std::nullopt;
    }

    std::optional<QString> __get_app_user_data_path_by_os__() const
    {
        if (is_windows(in.os_name))
            return join({env_or("LOCALAPPDATA", join({in.home_directory, "AppData", "Local"})),
                         publisher(), app()});
        if (in.os_name == QLatin1String("Darwin"))
            return join({in.home_directory, "Library", "Application Support", publisher(), app()});
        if (in.os_name == QLatin1String("Linux"))
            return join({xdg("XDG_CONFIG_HOME", {".config"}), publisher(), app()});
        return std::nullopt;
    }

    std::optional<QString> __get_app_component_dir_by_os__() const
    {
        if (is_windows(in.os_name))
            return join(
                {env_or("ProgramData", "C:\\ProgramData"), publisher(), app(), "components"});
        if (in.os_name == QLatin1String("Darwin"))
            return join({"/Library", "Application Support", publisher(), app(), "components"});
        if (in.os_name == QLatin1String("Linux"))
            return join(
                {xdg("XDG_DATA_HOME", {".local", "share"}), publisher(), app(), "components"});
        return std::nullopt;
    }

    std::optional<QString> __get_app_binaries_dir_by_os__() const
    {
        if (is_windows(in.os_name))
            return join({env_or("ProgramData", "C:\\ProgramData"), publisher(), app(), "binaries"});
        if (in.os_name == QLatin1String("Darwin"))
            return join({in.home_directory, "Library", "Application Support", publisher(), app(),
                         "binaries"});
        if (in.os_name == QLatin1String("Linux"))
            return join(
                {xdg("XDG_DATA_HOME", {".local", "share"}), publisher(), app(), "binaries"});
        return std::nullopt;
    }

    std::optional<QString> __get_app_user_temp_dir_by_os__() const
    {
        const QString temp_name = publisher() + QStringLiteral("Temp");
        if (is_windows(in.os_name))
            return join(
                {env_or("TEMP", join({in.home_directory, "AppData", "Local", "Temp"})), temp_name});
        if (in.os_name == QLatin1String("Darwin"))
            return join({in.home_directory, "Library", "Caches", temp_name});
        if (in.os_name == QLatin1String("Linux"))
            return join({xdg("XDG_CACHE_HOME", {".cache"}), temp_name});
        return std::nullopt;
    }
};

QString required(const std::optional<QString> &value, const QString &os_name)
{
    if (!value)
        throw std::runtime_error("Unsupported operating system: \"" + os_name.toStdString()
                                 + "\" (supported: Windows, Darwin, Linux)");
    return *value;
}

QString host_os_name()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Darwin");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

// The file of the module (application library or test program) that contains this code.
QString own_module_file()
{
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&own_module_file), &module))
        return {};
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), DWORD(buffer.size()));
    return QString::fromWCharArray(buffer.data(), int(length));
#else
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&own_module_file), &info) == 0 || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
#endif
}

} // namespace

BuildSettings BuildSettings::compiled_in()
{
    BuildSettings settings;
    settings.base_url = QStringLiteral(PICTORIVA_BUILD_BASE_URL);
    settings.about_url = QStringLiteral(PICTORIVA_BUILD_ABOUT_URL);
    settings.release_public_key = QStringLiteral(PICTORIVA_BUILD_RELEASE_PUBLIC_KEY);
    return settings;
}

ConfigurationInputs ConfigurationInputs::from_host()
{
    ConfigurationInputs inputs;
    inputs.os_name = host_os_name();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    inputs.environment = [environment](const QString &name) -> std::optional<QString> {
        if (!environment.contains(name))
            return std::nullopt;
        return environment.value(name);
    };
    inputs.home_directory = QDir::toNativeSeparators(QDir::homePath());
    const QFileInfo module(own_module_file());
    const QFileInfo vesk(module.absoluteDir().filePath(QStringLiteral("vesk")));
    const QString resolved = vesk.canonicalFilePath();
    inputs.vesk_home
        = QDir::toNativeSeparators(resolved.isEmpty() ? vesk.absoluteFilePath() : resolved);
    inputs.build = BuildSettings::compiled_in();
    return inputs;
}

QString join_path(const QString &os_name, std::initializer_list<QString> parts)
{
    const QChar separator = separator_for(os_name);
    QString result;
    for (const QString &part : parts) {
        if (!result.isEmpty() && !is_separator(os_name, result.back())
            && !(part.size() > 0 && is_separator(os_name, part.front())))
            result += separator;
        result += part;
    }
    return result;
}

QString join_path(std::initializer_list<QString> parts)
{
    return join_path(g_configured_os_name, parts);
}

QString configured_os_name()
{
    return g_configured_os_name;
}

QString VeskPath::curated_path_for_stylesheet(const QString &path)
{
    QString result = path;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void load_configuration(const ConfigurationInputs &inputs)
{
    const QString &os = inputs.os_name;
    const DirectoryRules rules {inputs};
    auto join = [&os](std::initializer_list<QString> parts) {
        return join_path(os, parts);
    };

    // Everything is computed first and published only when every member could be computed, so
    // an unsupported OS leaves the previous configuration untouched.
    const QString base_url = inputs.build.base_url;
    const QString version_file_url = base_url + QStringLiteral("/versions.yaml");
    const QString version_signature_url = version_file_url + QStringLiteral(".sig");
    const QString license_file_url = base_url + QStringLiteral("/assets/qilm_license_agreement.md");

    const QString home = inputs.vesk_home;
    const QString default_install_dir = required(rules.__get_app_default_install_dir_by_os__(), os);
    const QString user_data_dir = required(rules.__get_app_user_data_path_by_os__(), os);
    const QString component_dir = required(rules.__get_app_component_dir_by_os__(), os);
    const QString binaries_dir = required(rules.__get_app_binaries_dir_by_os__(), os);
    const QString user_temp_dir = required(rules.__get_app_user_temp_dir_by_os__(), os);
    const QString cache_dir = join({user_data_dir, "cache"});
    const QString installer_filename = is_windows(os) ? QStringLiteral("installer.exe")
        : os == QLatin1String("Linux")                ? QStringLiteral("installer")
                                                      : QStringLiteral("installer.app");
    const QString installer_path = join({binaries_dir, installer_filename});
    const QString registry_key_path = join(
        {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "Uninstall", VeskText::APP_NAME});

    // The bundle travels beside the application library, one level above HOME; a test passes
    // the absolute path of its own CA instead.
    const QString &bundle = inputs.build.ca_bundle_file_name;
    const bool bundle_is_absolute = bundle.startsWith(QLatin1Char('/'))
        || bundle.startsWith(QLatin1Char('\\'))
        || (bundle.size() > 2 && bundle[1] == QLatin1Char(':'));
    QString home_parent = home;
    while (!home_parent.isEmpty() && is_separator(os, home_parent.back()))
        home_parent.chop(1);
    const qsizetype cut
        = std::max(home_parent.lastIndexOf(QLatin1Char('/')),
                   is_windows(os) ? home_parent.lastIndexOf(QLatin1Char('\\')) : qsizetype(-1));
    home_parent = cut > 0 ? home_parent.left(cut) : home_parent.left(cut + 1);
    const QString ca_bundle = bundle_is_absolute ? bundle : join({home_parent, bundle});

    auto icon = [&](const char *file_name) {
        return join({home, "assets", "ui", "icons", QString::fromLatin1(file_name)});
    };

    g_configured_os_name = os;

    VeskServer::BASE_URL = base_url;
    VeskServer::VERSION_FILE_URL = version_file_url;
    VeskServer::LICENSE_FILE_URL = license_file_url;
    VeskServer::ABOUT_URL = inputs.build.about_url;
    VeskServer::CA_BUNDLE = ca_bundle;
    VeskServer::VERSION_SIGNATURE_URL = version_signature_url;
    VeskServer::RELEASE_PUBLIC_KEY = inputs.build.release_public_key;

    VeskPath::HOME = home;
    VeskPath::APP_DEFAULT_INSTALL_DIR = default_install_dir;
    VeskPath::APP_USER_DATA_DIR = user_data_dir;
    VeskPath::APP_COMPONENT_DIR = component_dir;
    VeskPath::APP_BINARIES_DIR = binaries_dir;
    VeskPath::APP_USER_TEMP_DIR = user_temp_dir;
    VeskPath::APP_CACHE_DIR = cache_dir;
    VeskPath::APP_INSTALLER_FILENAME = installer_filename;
    VeskPath::APP_INSTALLER_PATH = installer_path;
    VeskPath::APP_CONFIG_FILENAME = QStringLiteral("configuration.json");
    VeskPath::APP_WINDOWS_REGISTRY_KEY_PATH = registry_key_path;

    VeskFont::CUSTOM_FONT = join({home, "assets", "ui", "fonts", "open_sans.ttf"});

    VeskIcons::PICTORIVA_ICO = icon("qilm.ico");
    VeskIcons::PICTORIVA_ICNS = icon("qilm.icns");
    VeskIcons::PICTORIVA_PNG = icon("qilm.png");
    VeskIcons::SIDE_BANNER = icon("vesk_banner.jpg");
    VeskIcons::INSTALL = icon("install.png");
    VeskIcons::TRASH = icon("trash.png");
    VeskIcons::UPDATE = icon("update.png");
    VeskIcons::APPLY = icon("apply.png");
    VeskIcons::CANCEL = icon("cancel.png");
    VeskIcons::SEARCH = icon("search.png");
    VeskIcons::ERROR = icon("error.png");
    VeskIcons::VESK_MAGIC = icon("vesk_magic.png");
}

} // namespace vesk
