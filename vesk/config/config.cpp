// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/config.h"

#include "vesk/config/build_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#if defined(Q_OS_WIN)
#include "vesk/config/windows_api.h"
#else
#include <dlfcn.h>
#endif

namespace vesk {

namespace {

// Where the licence stands below every base URL.
const QString kLicensePath = QStringLiteral("/assets/qilm_license_agreement.md");

// Guards g_current; both load_configuration and current_configuration take it, so a reader never
// sees the pointer half replaced.
std::mutex g_current_mutex;
// The configuration published last; it stays null until load_configuration first succeeds.
std::shared_ptr<const Configuration> g_current;

// The directories of every supported OS, computed from the inputs alone so that any OS's table
// can be checked on any host.
struct DirectoryRules
{
    // A reference, so a DirectoryRules value must not outlive the inputs it was built from;
    // make_configuration keeps it on its own stack.
    const ConfigurationInputs &in;
    TargetOs os;

    QString env_or(const QString &name, const QString &fallback) const
    {
        // An empty environment functor counts as every variable being unset, so each lookup falls
        // back.
        const auto value = in.environment ? in.environment(name) : std::nullopt;
        return value ? *value : fallback; // an empty value is used as it is
    }

    // XDG base directories: unset, empty or relative values are invalid and give the default.
    QString xdg(const QString &name, std::initializer_list<QString> default_below_home) const
    {
        const auto value = in.environment ? in.environment(name) : std::nullopt;
        // Only a value starting with '/' is taken. For example, XDG_CONFIG_HOME="cfg" or "" gives
        // home joined with ".config".
        if (value && value->startsWith(QLatin1Char('/')))
            return *value;
        QString result = in.home_directory;
        for (const QString &part : default_below_home)
            result = join_path(os, {result, part});
        return result;
    }

    QString join(std::initializer_list<QString> parts) const { return join_path(os, parts); }

    const QString &publisher() const { return VeskText::PUBLISHER; }
    const QString &app() const { return VeskText::APP_NAME; }

    // Linux breaks out of the switch, so the return after it serves Linux and any enum value the
    // switch does not match.
    QString default_install_dir() const
    {
        switch (os) {
        case TargetOs::Windows:
            return join({env_or("ProgramFiles", "C:\\Program Files"), publisher()});
        case TargetOs::Darwin:
            return QStringLiteral("/Applications");
        case TargetOs::Linux:
            break;
        }
        return join({in.home_directory, ".local", "opt", publisher()});
    }

    QString user_data_dir() const
    {
        switch (os) {
        case TargetOs::Windows:
            // LOCALAPPDATA wins when set, even if empty; otherwise the usual folder below the home
            // directory is used.
            return join({env_or("LOCALAPPDATA", join({in.home_directory, "AppData", "Local"})),
                         publisher(), app()});
        case TargetOs::Darwin:
            return join({in.home_directory, "Library", "Application Support", publisher(), app()});
        case TargetOs::Linux:
            break;
        }
        return join({xdg("XDG_CONFIG_HOME", {".config"}), publisher(), app()});
    }

    QString component_dir() const
    {
        switch (os) {
        case TargetOs::Windows:
            return join(
                {env_or("ProgramData", "C:\\ProgramData"), publisher(), app(), "components"});
        case TargetOs::Darwin:
            // On macOS, components go under the machine-wide /Library, while binaries_dir and
            // user_data_dir sit below the user's home.
            return join({"/Library", "Application Support", publisher(), app(), "components"});
        case TargetOs::Linux:
            break;
        }
        return join({xdg("XDG_DATA_HOME", {".local", "share"}), publisher(), app(), "components"});
    }

    QString binaries_dir() const
    {
        switch (os) {
        case TargetOs::Windows:
            return join({env_or("ProgramData", "C:\\ProgramData"), publisher(), app(), "binaries"});
        case TargetOs::Darwin:
            return join({in.home_directory, "Library", "Application Support", publisher(), app(),
                         "binaries"});
        case TargetOs::Linux:
            break;
        }
        return join({xdg("XDG_DATA_HOME", {".local", "share"}), publisher(), app(), "binaries"});
    }

    QString user_temp_dir() const
    {
        // The publisher name with "Temp" appended; the same folder name is used on every OS.
        const QString temp_name = publisher() + QStringLiteral("Temp");
        switch (os) {
        case TargetOs::Windows:
            return join(
                {env_or("TEMP", join({in.home_directory, "AppData", "Local", "Temp"})), temp_name});
        case TargetOs::Darwin:
            return join({in.home_directory, "Library", "Caches", temp_name});
        case TargetOs::Linux:
            break;
        }
        return join({xdg("XDG_CACHE_HOME", {".cache"}), temp_name});
    }
};

// Turns an OS name into a TargetOs or throws. It runs first in make_configuration, so nothing is
// computed for an unsupported name.
TargetOs supported_os(const QString &os_name)
{
    const std::optional<TargetOs> os = target_os_named(os_name);
    if (!os)
        throw std::runtime_error("Unsupported operating system: \"" + os_name.toStdString()
                                 + "\" (supported: Windows, Darwin, Linux)");
    return *os;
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
    // Other hosts pass the kernel type on, and supported_os refuses it unless target_os_named
    // knows that name.
    return QSysInfo::kernelType();
#endif
}

// The file of the module (application library or test program) that contains this code.
QString own_module_file()
{
#if defined(Q_OS_WIN)
    // FROM_ADDRESS finds the module that holds this function. UNCHANGED_REFCOUNT means the handle
    // needs no release.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&own_module_file), &module))
        return {};
    // Room for 32768 wide characters, enough for long extended paths. The returned length trims
    // the string; a failure returns 0 and gives an empty name.
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), DWORD(buffer.size()));
    return QString::fromWCharArray(buffer.data(), int(length));
#else
    Dl_info info {};
    // dladdr returns 0 when the address lies in no loaded object; both that and a missing file
    // name give an empty result.
    if (dladdr(reinterpret_cast<void *>(&own_module_file), &info) == 0 || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
#endif
}

} // namespace

// Fills every field from build macros except ca_bundle_file_name, which keeps its default from the
// declaration.
BuildSettings BuildSettings::compiled_in()
{
    BuildSettings settings;
    settings.base_url = QStringLiteral(PICTORIVA_BUILD_BASE_URL);
    settings.about_url = QStringLiteral(PICTORIVA_BUILD_ABOUT_URL);
    settings.release_public_key = QStringLiteral(PICTORIVA_BUILD_RELEASE_PUBLIC_KEY);
    settings.build_time = PICTORIVA_BUILD_TIME;
    settings.low_speed_bytes_per_second = PICTORIVA_BUILD_LOW_SPEED_LIMIT;
    settings.low_speed_seconds = PICTORIVA_BUILD_LOW_SPEED_TIME;
    return settings;
}

ConfigurationInputs ConfigurationInputs::from_host()
{
    ConfigurationInputs inputs;
    inputs.os_name = host_os_name();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The lambda holds its own copy of the environment taken now, so later changes are not seen.
    // contains() separates an unset variable (nullopt) from an empty one.
    inputs.environment = [environment](const QString &name) -> std::optional<QString> {
        if (!environment.contains(name))
            return std::nullopt;
        return environment.value(name);
    };
    inputs.home_directory = QDir::toNativeSeparators(QDir::homePath());
    const QFileInfo module(own_module_file());
    const QFileInfo vesk(module.absoluteDir().filePath(QStringLiteral("vesk")));
    // canonicalFilePath is empty when "vesk" does not exist; the absolute path is used then, so
    // vesk_home is still set.
    const QString resolved = vesk.canonicalFilePath();
    inputs.vesk_home
        = QDir::toNativeSeparators(resolved.isEmpty() ? vesk.absoluteFilePath() : resolved);
    inputs.build = BuildSettings::compiled_in();
    return inputs;
}

QString VeskPath::curated_path_for_stylesheet(const QString &path)
{
    // Works on a copy, because replace() changes the string it is called on.
    QString result = path;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

namespace {

Configuration::Icons window_icons(TargetOs os, const QString &home)
{
    // Captures home by reference; this is safe because the lambda is used only inside this call.
    const auto icon = [os, &home](const char *file_name) {
        return join_path(os, {home, "assets", "ui", "icons", QString::fromLatin1(file_name)});
    };
    Configuration::Icons icons;
    icons.ico = icon("qilm.ico");
    icons.icns = icon("qilm.icns");
    icons.png = icon("qilm.png");
    icons.side_banner = icon("vesk_banner.jpg");
    icons.install = icon("install.png");
    icons.trash = icon("trash.png");
    icons.update = icon("update.png");
    icons.apply = icon("apply.png");
    icons.cancel = icon("cancel.png");
    icons.search = icon("search.png");
    icons.error = icon("error.png");
    icons.vesk_magic = icon("vesk_magic.png");
    return icons;
}

} // namespace

QString Configuration::window_icon() const
{
    // Linux breaks out of the switch so that the PNG also covers any value the switch does not
    // list.
    switch (os) {
    case TargetOs::Windows:
        return icons.ico;
    case TargetOs::Darwin:
        return icons.icns;
    case TargetOs::Linux:
        break;
    }
    return icons.png;
}

QStringList split_mirror_list(const QString &setting)
{
    // Built once and reused. For example, "a; b;;c " splits into "a", "b", "c", and an empty
    // setting gives an empty list.
    static const QRegularExpression separators(QStringLiteral("[\\s;]+"));
    return setting.split(separators, Qt::SkipEmptyParts);
}

Configuration make_configuration(const ConfigurationInputs &inputs)
{
    Configuration c;
    // Checked before anything else, so an unsupported OS throws with no partial result.
    c.os = supported_os(inputs.os_name);
    const TargetOs os = c.os;
    const DirectoryRules rules {inputs, os};
    auto join = [os](std::initializer_list<QString> parts) {
        return join_path(os, parts);
    };

    c.server.mirrors = split_mirror_list(inputs.build.base_url);
    // With no mirrors, base_url is empty, and the URLs derived from it are bare paths such as
    // "/versions.yaml".
    c.server.base_url = c.server.mirrors.isEmpty() ? QString() : c.server.mirrors.front();
    c.server.version_file_url = c.server.base_url + QStringLiteral("/versions.yaml");
    c.server.version_signature_url = c.server.version_file_url + QStringLiteral(".sig");
    c.server.license_file_url = c.server.base_url + kLicensePath;
    for (const QString &mirror : c.server.mirrors)
        c.server.license_file_urls << mirror + kLicensePath;
    // Keeps the list non-empty: with no mirrors, it holds the single primary licence URL.
    if (c.server.license_file_urls.isEmpty())
        c.server.license_file_urls << c.server.license_file_url;
    c.server.about_url = inputs.build.about_url;
    c.server.release_public_key = inputs.build.release_public_key;
    c.server.build_time = inputs.build.build_time;
    // A negative floor becomes 0, which turns the floor off. The next line keeps the time window
    // at 1 second or more.
    c.server.low_speed_bytes_per_second = std::max(0, inputs.build.low_speed_bytes_per_second);
    c.server.low_speed_seconds = std::max(1, inputs.build.low_speed_seconds);
    c.server.proxy = inputs.proxy;

    const QString home = inputs.vesk_home;
    c.paths.home = home;
    c.paths.default_install_dir = rules.default_install_dir();
    c.paths.user_data_dir = rules.user_data_dir();
    c.paths.component_dir = rules.component_dir();
    c.paths.binaries_dir = rules.binaries_dir();
    c.paths.user_temp_dir = rules.user_temp_dir();
    // The cache lives below user_data_dir, so it follows that folder's OS rules.
    c.paths.cache_dir = join({c.paths.user_data_dir, "cache"});
    // Windows gets an .exe, Linux a bare name, and Darwin an .app bundle.
    c.paths.installer_filename = os == TargetOs::Windows ? QStringLiteral("installer.exe")
        : os == TargetOs::Linux                          ? QStringLiteral("installer")
                                                         : QStringLiteral("installer.app");
    c.paths.installer_path = join({c.paths.binaries_dir, c.paths.installer_filename});
    c.paths.config_filename = QStringLiteral("configuration.json");
    // Joined with the target OS's separator, so only the Windows table has the registry's
    // backslashes.
    c.paths.registry_key_path = join(
        {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "Uninstall", VeskText::APP_NAME});

    // The bundle travels beside the application library, one level above HOME; a test passes
    // the absolute path of its own CA instead.
    const QString &bundle = inputs.build.ca_bundle_file_name;
    // Absolute means a leading '/' or '\', or a drive letter followed by ':' at index 1.
    const bool bundle_is_absolute = bundle.startsWith(QLatin1Char('/'))
        || bundle.startsWith(QLatin1Char('\\'))
        || (bundle.size() > 2 && bundle[1] == QLatin1Char(':'));
    QString home_parent = home;
    // Strips trailing separators first, so "/opt/app/vesk/" becomes "/opt/app/vesk". Backslashes
    // count only for Windows.
    while (!home_parent.isEmpty()
           && (home_parent.back() == QLatin1Char('/')
               || (os == TargetOs::Windows && home_parent.back() == QLatin1Char('\\'))))
        home_parent.chop(1);
    // The last separator, counting '\' only for Windows. For "/opt/app/vesk", cut is 8.
    const qsizetype cut = std::max(
        home_parent.lastIndexOf(QLatin1Char('/')),
        os == TargetOs::Windows ? home_parent.lastIndexOf(QLatin1Char('\\')) : qsizetype(-1));
    // cut 8 keeps "/opt/app". A cut of 0 ("/vesk") keeps "/", and -1 (no separator) gives an empty
    // parent.
    home_parent = cut > 0 ? home_parent.left(cut) : home_parent.left(cut + 1);
    c.server.ca_bundle = bundle_is_absolute ? bundle : join({home_parent, bundle});

    c.font_file = join({home, "assets", "ui", "fonts", "open_sans.ttf"});
    c.icons = window_icons(os, home);
    return c;
}

std::shared_ptr<const Configuration> load_configuration(const ConfigurationInputs &inputs)
{
    // Computed whole before anything is published, so an unsupported OS leaves the previous
    // configuration untouched.
    auto configuration = std::make_shared<const Configuration>(make_configuration(inputs));
    // The lock covers only the pointer swap; the computation above runs unlocked.
    const std::lock_guard lock(g_current_mutex);
    g_current = configuration;
    return configuration;
}

std::shared_ptr<const Configuration> current_configuration()
{
    // Returns a copy of the shared pointer. The caller's configuration stays alive even if a later
    // load replaces g_current.
    const std::lock_guard lock(g_current_mutex);
    return g_current;
}

} // namespace vesk
