// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/installer.h"

#include "vesk/config/config.h"
#include "vesk/engine/compact_json.h"
#include "vesk/engine/diagnostics.h"
#include "vesk/engine/threads.h"
#include "vesk/linker.h"
#include "vesk/utilities/app_ops.h"
#include "vesk/utilities/host_path.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vesk {

using engine_detail::last_path_component;
using engine_detail::print_line;

namespace {

// Pause that lets the page draw the spinner before the first download starts (macOS).
constexpr int kSpinnerPauseMs = 250;

// The grant on the install folder: (OI)(CI) make it inherited by files and subfolders, and RX is
// read and execute. With "/T" it also reaches everything already there, and the log line after the
// call reports it as read & execute for all users.
const QString kUsersReadExecuteGrant = QStringLiteral("*S-1-5-32-545:(OI)(CI)(RX)");

// The product's folder in ProgramData holds the installer copy that the uninstall entry runs
// elevated, and the components that elevated runs delete and rewrite. Only SYSTEM and
// Administrators may change anything there (owner included: an owner can always rewrite the
// DACL); users read and run. Nothing is inherited from ProgramData, whose ACL lets every user
// create files in the folders below it.
std::vector<std::vector<std::string>> administrators_only_commands(const std::string &directory)
{
    // Each inner list is one icacls argument list, and set_user_permissions runs them in this
    // order, stopping at the first that fails. Ownership is set first. Then earlier grants below
    // are removed. Last, "/inheritance:r" drops inherited entries while "/grant:r" replaces the
    // explicit grants with the three listed.
    return {
        {directory, "/setowner", "*S-1-5-32-544", "/T"},
        // Grants of earlier installations to users on anything below.
        {directory, "/remove:g", "*S-1-5-32-545", "/T"},
        {directory, "/inheritance:r", "/grant:r", "*S-1-5-18:(OI)(CI)(F)",
         "*S-1-5-32-544:(OI)(CI)(F)", "*S-1-5-32-545:(OI)(CI)(RX)"},
    };
}

QString environment_or(const char *name, const QString &fallback)
{
    // A variable that is set but empty is returned as empty; only an unset one falls back.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

bool path_exists(const QString &path)
{
    std::error_code error;
    // A dangling link counts as existing, and an error reading the status counts as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(host_path(path), error));
}

// One shell word that the shell takes literally, whatever the path holds (quotes, $( ),
// backticks, new lines): single quotes, with each ' written as '\''.
QString shell_word(const QString &path)
{
    // For example, it's becomes 'it'\''s', which the shell reads as 'it', an escaped quote, then
    // 's'.
    QString quoted = path;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QStringLiteral("'") + quoted + QStringLiteral("'");
}

QString json_string_literal(const QString &text)
{
    // Dumping a JSON string yields a double-quoted literal with quotes, backslashes and control
    // characters escaped; run_privileged_installation uses it to place the script and the prompt
    // into the osascript command.
    return QString::fromStdString(nlohmann::json(text.toStdString()).dump());
}

// The parent of a path written with the separator of os_name.
QString parent_of(const QString &path, const QString &os_name)
{
    // On Windows either separator counts and the later one wins, so "C:\Data\App/bin" gives
    // "C:\Data\App". A path with no separator gives an empty string, and one whose only separator
    // is the first character keeps it, so "/opt" gives "/".
    const qsizetype cut = os_name == QLatin1String("Windows")
        ? std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'))
        : path.lastIndexOf(u'/');
    if (cut < 0)
        return QString();
    if (cut == 0)
        return path.left(1);
    return path.left(cut);
}

QString decode_dropping_invalid(const std::string &bytes)
{
    // Bytes that are not valid UTF-8 decode to replacement characters, which are then removed so
    // the log shows the readable part; a genuine U+FFFD in the text is dropped too.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

InstallResult failure(const QString &message)
{
    return {false, message};
}

// It starts with a comma because it is appended straight after "Unable to download the
// application", "the models" or "the binaries".
const QString kDownloadAdvice = QStringLiteral(
    ", please check your internet connection. If the problem persists, please try again later, "
    "it may be a temporary issue on our end.");

} // namespace

QString DirectoryMap::operator[](const QString &key) const
{
    // A linear search in insertion order, so if a key were added twice the first one would win. An
    // unknown key throws std::out_of_range, which each caller's catch turns into an error line and
    // a failed step.
    for (const auto &[name, path] : entries_) {
        if (name == key)
            return path;
    }
    throw std::out_of_range("no directory named " + key.toStdString());
}

bool DirectoryMap::contains(const QString &key) const
{
    for (const auto &entry : entries_) {
        if (entry.first == key)
            return true;
    }
    return false;
}

Installer::Installer(VeskLinker *linker_, QObject *parent) : VeskBaseManager(linker_, parent) { }

void Installer::set_app_install_dir(const QString &path)
{
    // An empty path is stored as given, but application_directories treats it as unset and uses
    // the default install directory.
    __app_install_dir__ = path;
}

DirectoryMap Installer::application_directories() const
{
    // The map is rebuilt from the current state on every call rather than cached, so each step
    // sees a later set_app_install_dir. It throws for an unsupported os_name or when initialize
    // has not set all three versions, so every caller needs a successful initialize first.
    const QString install_dir = __app_install_dir__ && !__app_install_dir__->isEmpty()
        ? *__app_install_dir__
        : VeskPath::APP_DEFAULT_INSTALL_DIR;
    const QString &name = VeskText::APP_NAME;
    const QString &abbreviation = VeskText::APP_ABBREVIATION;
    const QString home = QDir::homePath();
    DirectoryMap map;

    // The same five entries from the configured paths, added on every supported platform.
    auto add_shared_directories = [&map]() {
        map.add("app_component_dir", VeskPath::APP_COMPONENT_DIR);
        map.add("app_user_data_dir", VeskPath::APP_USER_DATA_DIR);
        map.add("app_user_temp_dir", VeskPath::APP_USER_TEMP_DIR);
        map.add("app_binaries_dir", VeskPath::APP_BINARIES_DIR);
        map.add("app_installer_path", VeskPath::APP_INSTALLER_PATH);
    };

    if (os_name == QLatin1String("Windows")) {
        const QString executable_dir = join({install_dir, name});
        const QString public_start_menu
            = join({environment_or("ProgramData", QStringLiteral("C:\\ProgramData")), "Microsoft",
                    "Windows", "Start Menu", "Programs", name});
        // Only used by create_windows_start_menu_shortcut, which deletes this per-user folder
        // before it creates the all-users one.
        const QString user_start_menu = join(
            {home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", name});
        map.add("app_install_dir", install_dir);
        map.add("app_executable_dir", executable_dir);
        map.add("app_executable_path", join({install_dir, name, abbreviation + ".exe"}));
        add_shared_directories();
        map.add("app_public_start_menu_directory_path", public_start_menu);
        map.add("app_public_start_menu_shortcut_path", join({public_start_menu, name + ".lnk"}));
        map.add("app_public_desktop_shortcut_path",
                join({environment_or("PUBLIC", QStringLiteral("C:\\Users\\Public")), "Desktop",
                      name + ".lnk"}));
        map.add("app_user_start_menu_directory_path", user_start_menu);
        map.add("app_user_start_menu_shortcut_path", join({user_start_menu, name + ".lnk"}));
        map.add("app_user_desktop_shortcut_path", join({home, "Desktop", name + ".lnk"}));
        map.add("app_windows_registry_key_path", VeskPath::APP_WINDOWS_REGISTRY_KEY_PATH);
        map.add("app_installed_ico_path",
                join({executable_dir, "vesk", "assets", "ui", "icons", abbreviation + ".ico"}));
    } else if (os_name == QLatin1String("Darwin")) {
        map.add("app_install_dir", install_dir);
        map.add("app_executable_dir", join({install_dir, name + ".app"}));
        map.add("app_executable_path",
                join({install_dir, name + ".app", "Contents", "MacOS", abbreviation}));
        add_shared_directories();
    } else if (os_name == QLatin1String("Linux")) {
        const QString executable_dir = join({install_dir, name});
        // Both fall back to folders under the home directory when the variable is unset;
        // XDG_DESKTOP_DIR is read from the environment only.
        const QString data_home = environment_or("XDG_DATA_HOME", join({home, ".local", "share"}));
        const QString desktop = environment_or("XDG_DESKTOP_DIR", join({home, "Desktop"}));
        map.add("app_install_dir", install_dir);
        map.add("app_executable_dir", executable_dir);
        map.add("app_executable_path", join({executable_dir, abbreviation}));
        add_shared_directories();
        map.add("app_start_menu_shortcut_path",
                join({data_home, "applications", name + ".desktop"}));
        map.add("app_desktop_shortcut_path", join({desktop, name + ".desktop"}));
        map.add("app_installed_icon_path",
                join({executable_dir, "vesk", "assets", "ui", "icons", abbreviation + ".png"}));
    } else {
        // Thrown before the version checks, so an unsupported platform is reported as such even
        // when no versions are set.
        throw std::runtime_error("Unsupported operating system.");
    }

    // These checks follow the platform entries, yet they throw for every caller, including callers
    // that use no download path.
    if (!latest_application_version)
        throw std::runtime_error("Latest application version is not set.");
    if (!latest_model_version)
        throw std::runtime_error("Latest model version is not set.");
    if (!latest_binaries_version)
        throw std::runtime_error("Latest binaries version is not set.");
    // The archives are named after their versions: with application version 2.1.0 and model
    // version 1.4 they are <abbreviation>_2.1.0.zip and models_1.4.zip in the user temp folder, so
    // each version gets its own file.
    const QString temp_dir = map["app_user_temp_dir"];
    map.add("app_download_zip_path",
            join({temp_dir, abbreviation + "_" + *latest_application_version + ".zip"}));
    map.add("models_download_zip_path",
            join({temp_dir, "models_" + *latest_model_version + ".zip"}));
    map.add("binaries_download_zip_path",
            join({temp_dir, "binaries_" + *latest_binaries_version + ".zip"}));
    return map;
}

bool Installer::initialize()
{
    emit_status(QStringLiteral("Fetching latest versions..."));
    try {
        const auto versions = get_available_versions();
        // A null result, or one with no lists at all, is reported without an exception.
        if (!versions || versions->empty()) {
            print_line(QStringLiteral("[ERROR]: Latest versions could not be retrieved."));
            return false;
        }
        // The last entry of each list is taken as the latest. A missing key or an empty list
        // throws, and the catch below turns that into an error line and false.
        auto latest = [&versions](const char *key) {
            const auto list = versions->versions(QString::fromLatin1(key));
            if (!list)
                throw std::runtime_error(std::string("missing key '") + key + "'");
            if (list->empty())
                throw std::runtime_error(std::string("the list '") + key + "' is empty");
            return list->back();
        };
        const QString application = latest("APPLICATION");
        const QString model = latest("MODEL");
        const QString binaries = latest("BINARIES");
        // The members are assigned only after all three lookups succeed, so a failed lookup leaves
        // any earlier values as they were.
        latest_application_version = application;
        latest_model_version = model;
        latest_binaries_version = binaries;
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
        // Windows and Linux share one sequence; os_name decides which one runs.
        if (os_name == QLatin1String("Windows") || os_name == QLatin1String("Linux"))
            return standard_sequence();
        if (os_name == QLatin1String("Darwin"))
            return darwin_sequence();
        return failure(QStringLiteral("Unsupported operating system."));
    } catch (const std::exception &error) {
        // Every step guards itself; this only catches a fault between steps.
        print_line(QStringLiteral("[ERROR]: Error installing: ") + QString::fromUtf8(error.what()));
        return failure(QString::fromUtf8(error.what()));
    }
}

std::optional<DirectoryMap> Installer::create_application_folders()
{
    try {
        // Only the user data, binaries and temp folders are created here; each sequence makes the
        // install and component folders right before extraction. Any exception, including an unset
        // version thrown by application_directories, gives nullopt.
        DirectoryMap directories = application_directories();
        create_directory(directories["app_user_data_dir"]);
        create_directory(directories["app_binaries_dir"]);
        create_directory(directories["app_user_temp_dir"]);
        return directories;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error creating application folders: ")
                   + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

bool Installer::download_step(const QString &archive_type, const QString &version,
                              const QString &download_archive_path)
{
    // An error thrown by the transfer counts as a failed download.
    try {
        // download_archive reports an ordinary failure as false; this catch adds the thrown case,
        // with the archive's file name in the log.
        return download_archive(archive_type, version, download_archive_path);
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error downloading " + last_path_component(download_archive_path) + ": "
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

// Failing a step means: the step's status line, then the record that ends the run.
struct Installer::StepFailure
{
    // Sent to emit_status, so the page names the failed step.
    QString status;
    // Becomes the message of the InstallResult that ends the run.
    QString message;
};

namespace {

using StepFailure = Installer::StepFailure;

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

} // namespace

InstallResult Installer::fail(const StepFailure &step)
{
    // The status is emitted before the result is built, so the page shows the failed step before
    // the run ends.
    emit_status(step.status);
    return failure(step.message);
}

InstallResult Installer::standard_sequence()
{
    // Steps run strictly in order, and the first failure returns at once. What earlier steps did
    // stays on disk, including the downloaded archives, since finalize_temporary_files runs only
    // on success.
    const bool windows = os_name == QLatin1String("Windows");
    const QString &name = VeskText::APP_NAME;

    emit_show_spinner();
    if (!initialize())
        return fail(kInitializationFailure);

    const std::optional<DirectoryMap> map = create_application_folders();
    if (!map)
        return fail(kFoldersFailure);
    const DirectoryMap &directories = *map;
    emit_hide_spinner();

    // initialize succeeded above, so all three versions are set; they are copied once for the
    // status lines and downloads.
    const QString application_version = *latest_application_version;
    const QString model_version = *latest_model_version;
    const QString binaries_version = *latest_binaries_version;

    emit_status("Downloading " + name + " - " + application_version);
    emit_clear_bar();
    if (!download_step("application", application_version, directories["app_download_zip_path"]))
        return fail(kApplicationDownloadFailure);

    emit_status("Installing " + name + " - " + application_version);
    emit_clear_bar();
    const QString install_dir = directories["app_install_dir"];
    // The install directory is wiped first only when its last component is the publisher name. A
    // directory with any other name is kept, and the archive is extracted over what it holds.
    if (path_exists(install_dir) && last_path_component(install_dir) == VeskText::PUBLISHER)
        delete_directory(install_dir);
    create_directory(install_dir);
    if (!decompress_zip(directories["app_download_zip_path"], install_dir))
        return fail(kApplicationExtractionFailure);

    emit_status("Downloading AI Models [" + model_version + "]");
    emit_clear_bar();
    if (!download_step("models", model_version, directories["models_download_zip_path"]))
        return fail(kModelsDownloadFailure);

    emit_status("Installing AI Models [" + model_version + "]");
    emit_clear_bar();
    const QString component_dir = directories["app_component_dir"];
    // The component folder is always deleted and recreated, so the models archive replaces its
    // whole content.
    if (path_exists(component_dir))
        delete_directory(component_dir);
    create_directory(component_dir);
    if (!decompress_zip(directories["models_download_zip_path"], component_dir))
        return fail(kModelsExtractionFailure);

    emit_status("Downloading Application Binaries [" + binaries_version + "]");
    emit_clear_bar();
    if (!download_step("binaries", binaries_version, directories["binaries_download_zip_path"]))
        return fail(kBinariesDownloadFailure);

    emit_status(QStringLiteral("Installing Application Binaries"));
    emit_clear_bar();
    // The binaries folder made by create_application_folders is not cleared, so files from an
    // earlier installation that the archive lacks remain.
    if (!decompress_zip(directories["binaries_download_zip_path"], directories["app_binaries_dir"]))
        return fail(kBinariesExtractionFailure);

    emit_status(QStringLiteral("Writing Application Configuration"));
    // Written only after all three archives are extracted, so a configuration naming these
    // versions follows a complete extraction.
    if (!export_application_config_to_file())
        return fail(kConfigurationFailure);

    emit_show_spinner();
    emit_status(QStringLiteral("Setting User Permissions"));
    // Returns true at once on Linux, so this step acts only on Windows.
    if (!set_user_permissions())
        return fail(kPermissionsFailure);

    if (windows) {
        emit_status(QStringLiteral("Creating registry entries"));
        if (!create_windows_registry_entries())
            return fail(kRegistryFailure);
    }

    emit_status(QStringLiteral("Creating Start Menu shortcut"));
    // Linux writes a desktop entry for both shortcuts; the map key chooses the applications folder
    // or the desktop.
    if (!(windows ? create_windows_start_menu_shortcut()
                  : create_linux_desktop_entry("app_start_menu_shortcut_path")))
        return fail(kStartMenuFailure);

    emit_status(QStringLiteral("Creating Desktop shortcut"));
    if (!(windows ? create_windows_desktop_shortcut()
                  : create_linux_desktop_entry("app_desktop_shortcut_path")))
        return fail(kDesktopFailure);

    emit_status(QStringLiteral("Finalizing installation"));
    // Removes the three archives; a failure there is only logged, and the installation still
    // succeeds.
    finalize_temporary_files(directories);

    const QString success = name + " - " + application_version + " installed successfully.";
    emit_hide_spinner();
    emit_status(success);
    return {true, success};
}

InstallResult Installer::darwin_sequence()
{
    // Unlike standard_sequence, all three archives are downloaded first. The binaries are then
    // extracted with the user's rights, and one privileged script installs the application and the
    // models, so there is a single administrator prompt after every download.
    const QString &name = VeskText::APP_NAME;
    emit_show_spinner();
    if (!initialize())
        return fail(kInitializationFailure);

    const std::optional<DirectoryMap> map = create_application_folders();
    if (!map)
        return fail(kFoldersFailure);
    const DirectoryMap &directories = *map;
    sleep_thread_for_ms(kSpinnerPauseMs);
    emit_hide_spinner();

    const QString application_version = *latest_application_version;
    const QString model_version = *latest_model_version;
    const QString binaries_version = *latest_binaries_version;

    emit_status("Downloading " + name + " - " + application_version);
    emit_clear_bar();
    if (!download_step("application", application_version, directories["app_download_zip_path"]))
        return fail(kApplicationDownloadFailure);
    emit_status("Downloading AI Models [" + model_version + "]");
    emit_clear_bar();
    if (!download_step("models", model_version, directories["models_download_zip_path"]))
        return fail(kModelsDownloadFailure);
    emit_status("Downloading Application Binaries [" + binaries_version + "]");
    emit_clear_bar();
    if (!download_step("binaries", binaries_version, directories["binaries_download_zip_path"]))
        return fail(kBinariesDownloadFailure);

    const QString installer_path = directories["app_installer_path"];
    // An existing installer bundle is removed before the binaries are extracted; the results of
    // this rm and of the chmod below are not checked.
    if (path_exists(installer_path))
        platform_layer().run_process("rm", {"-rf", installer_path.toStdString()});
    if (!decompress_zip_ditto(directories["binaries_download_zip_path"],
                              directories["app_binaries_dir"]))
        return fail(kBinariesExtractionFailure);
    // The program inside the bundle is named by the installer file name up to its first dot, so
    // "Setup.app" gives "Setup".
    const QString installer_program
        = VeskPath::APP_INSTALLER_FILENAME.section(QLatin1Char('.'), 0, 0);
    platform_layer().run_process(
        "chmod", {"+x", (installer_path + "/Contents/MacOS/" + installer_program).toStdString()});

    emit_status("Installing " + name + " - " + application_version);
    emit_clear_bar();
    emit_show_spinner();
    const auto [elevated, error_text] = run_privileged_installation();
    if (!elevated) {
        emit_status("Error during installation of " + name + " - " + application_version + ".");
        print_line("[ERROR]: " + error_text);
        // The status line names the version, while the detailed reason goes only to the log, and
        // the result carries a fixed message.
        return failure(QStringLiteral("Elevated installation failed"));
    }
    // The privileged script extracted two archives outside decompress_zip, and the total counter
    // is advanced once for each.
    emit_increase_total_step_counter();
    emit_increase_total_step_counter();

    emit_status(QStringLiteral("Writing Application Configuration"));
    // Written only after the privileged script succeeded; macOS gets no permission, registry or
    // shortcut steps.
    if (!export_application_config_to_file())
        return fail(kConfigurationFailure);

    emit_status(QStringLiteral("Finalizing installation"));
    finalize_temporary_files(directories);

    const QString success = name + " - " + application_version + " installed successfully.";
    emit_hide_spinner();
    emit_status(success);
    return {true, success};
}

std::pair<bool, QString> Installer::run_privileged_installation()
{
    try {
        const DirectoryMap directories = application_directories();
        const QString executable_dir = directories["app_executable_dir"];
        // The script removes app_executable_dir recursively as root, so the path must end with
        // ".app" before any command runs.
        if (!executable_dir.endsWith(QLatin1String(".app"))) {
            const QString text = QStringLiteral("App executable directory must end with .app");
            print_line("[ERROR]: Path validation failed: " + text);
            return {false, text};
        }
        // Every path enters the script through shell_word; a missing key throws std::out_of_range
        // into the catch below.
        auto word = [&directories](const char *key) {
            return shell_word(directories[QString::fromLatin1(key)]);
        };
        // The old bundle and the component folder are removed, and the folder recreated, before
        // extraction, so nothing of an earlier version remains. Ownership root:admin and mode 755
        // are set only after both archives are in place. The application archive is extracted
        // straight into the install directory, so it must carry the ".app" bundle at its top.
        const QStringList commands {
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
        // The commands form one newline-separated script, run under a single authorization.
        const QString script = commands.join(QLatin1Char('\n'));
        const QString prompt = VeskText::APP_NAME
            + " Installer needs administrator privileges to install the application and AI "
              "models.";
        print_line(
            QStringLiteral("[INFO]: Requesting administrator privileges for installation..."));
        // AppleScript's do shell script with administrator privileges shows one system prompt with
        // this text and runs the script as root.
        const QString command = "do shell script " + json_string_literal(script)
            + " with administrator privileges with prompt " + json_string_literal(prompt);
        const platform::ProcessResult result
            = platform_layer().run_process("osascript", {"-e", command.toStdString()});
        // A process that could not start throws; every other failure is read from the exit code
        // and standard error.
        if (!result.started)
            throw std::runtime_error(result.error);
        if (result.exit_code == 0) {
            print_line(
                QStringLiteral("[INFO]: Successfully completed all admin installation tasks"));
            return {true, QString()};
        }
        QString error_text = QString::fromStdString(result.standard_error).trimmed();
        if (error_text.isEmpty())
            error_text = QStringLiteral("Unknown error");
        print_line("[ERROR]: Admin installation failed: " + error_text);
        // Either marker in the error text is taken as the user cancelling the prompt and gets its
        // own message.
        if (error_text.contains(QLatin1String("user canceled"), Qt::CaseInsensitive)
            || error_text.contains(QLatin1String("-128")))
            return {false,
                    QStringLiteral("Installation was cancelled. Administrator privileges "
                                   "are required to install the application.")};
        return {false, "Installation failed: " + error_text};
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        print_line("[ERROR]: Error during admin installation: " + text);
        return {false, text};
    }
}

void Installer::finalize_temporary_files(const DirectoryMap &directories)
{
    try {
        // std::filesystem::remove throws on failure, which leaves the loop, so archives after the
        // failing one stay; the failure is logged only as a warning.
        for (const char *key :
             {"app_download_zip_path", "models_download_zip_path", "binaries_download_zip_path"}) {
            const QString path = directories[QString::fromLatin1(key)];
            if (path_exists(path))
                std::filesystem::remove(host_path(path));
        }
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[WARNING]: Could not clean up temporary files: ")
                   + QString::fromUtf8(error.what()));
    }
}

bool Installer::export_application_config_to_file()
{
    try {
        const DirectoryMap directories = application_directories();
        const QString data_dir = directories["app_user_data_dir"];
        if (!path_exists(data_dir))
            create_directory(data_dir);
        // The object is built from scratch, not read from an existing file, and holds only these
        // four members in this order.
        nlohmann::ordered_json config;
        config["application_version"] = latest_application_version->toStdString();
        config["model_version"] = latest_model_version->toStdString();
        config["binaries_version"] = latest_binaries_version->toStdString();
        config["install_directory"] = directories["app_install_dir"].toStdString();
        write_configuration_file(join({data_dir, VeskPath::APP_CONFIG_FILENAME}), config);
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error exporting application configuration to file: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool Installer::set_user_permissions()
{
    // Only Windows needs any change; on other platforms the step succeeds without doing anything.
    if (os_name != QLatin1String("Windows"))
        return true;
    try {
        const DirectoryMap directories = application_directories();
        const QString install_dir = directories["app_install_dir"];
        platform::ProcessResult result = platform_layer().run_process(
            "icacls",
            {install_dir.toStdString(), "/grant", kUsersReadExecuteGrant.toStdString(), "/T"});
        if (!result.started)
            throw std::runtime_error(result.error);
        if (result.exit_code != 0) {
            print_line("[WARNING]: Failed to set user permissions on install dir: "
                       + decode_dropping_invalid(result.standard_error));
            return false;
        }
        print_line("[INFO]: Set read & execute permissions on " + install_dir + " for all users.");

        // The product folder in ProgramData is taken as the parent of the binaries folder.
        QString parent = parent_of(directories["app_binaries_dir"], os_name);
#if defined(Q_OS_WIN)
        // In a Windows build the parent is resolved to its real path, following links; when the
        // parent does not exist, canonicalFilePath is empty and the path stays as written.
        const QString resolved = QFileInfo(parent).canonicalFilePath();
        if (!resolved.isEmpty())
            parent = QDir::toNativeSeparators(resolved);
#endif
        // The ownership change and the administrators-only ACL apply to this folder and everything
        // below it, so they run only when its last component is the product name.
        if (last_path_component(parent) != VeskText::APP_NAME)
            throw std::runtime_error("ProgramData parent directory name mismatch.");
        // Stops at the first failing command; changes made by the earlier commands stay.
        for (const auto &arguments : administrators_only_commands(parent.toStdString())) {
            result = platform_layer().run_process("icacls", arguments);
            if (!result.started)
                throw std::runtime_error(result.error);
            if (result.exit_code != 0) {
                print_line("[WARNING]: Failed to set user permissions on ProgramData dir: "
                           + decode_dropping_invalid(result.standard_error));
                return false;
            }
        }
        print_line("[INFO]: Set read & execute permissions on " + parent
                   + " for all users; only administrators may change it.");
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error setting user permissions: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool Installer::create_windows_registry_entries()
{
    try {
        const DirectoryMap directories = application_directories();
        using platform::RegistryValue;
        const std::string installer_path = directories["app_installer_path"].toStdString();
        // The size shown for the entry, in kilobytes, summed over the install, component and user
        // data folders and narrowed to 32 bits for the DWORD.
        const long long estimated_size = get_folder_size_kb(directories["app_install_dir"])
            + get_folder_size_kb(directories["app_component_dir"])
            + get_folder_size_kb(directories["app_user_data_dir"]);
        // The quoted installer copy is the uninstall command, and the quiet variant adds "/quiet".
        const std::vector<RegistryValue> values {
            RegistryValue::string("DisplayName", VeskText::APP_NAME.toStdString()),
            RegistryValue::string("DisplayVersion", latest_application_version->toStdString()),
            RegistryValue::string("InstallLocation",
                                  directories["app_executable_dir"].toStdString()),
            RegistryValue::string("Publisher", VeskText::PUBLISHER.toStdString()),
            RegistryValue::string("UninstallString", "\"" + installer_path + "\""),
            RegistryValue::string("QuietUninstallString", "\"" + installer_path + "\" /quiet"),
            RegistryValue::string("DisplayIcon",
                                  directories["app_installed_ico_path"].toStdString()),
            RegistryValue::dword("IconIndex", 0),
            RegistryValue::dword("EstimatedSize", static_cast<std::uint32_t>(estimated_size)),
            RegistryValue::dword("NoModify", 1),
            RegistryValue::dword("NoRepair", 1),
            RegistryValue::string("InstallDate", get_install_date().toStdString()),
            RegistryValue::string("URLInfoAbout", VeskServer::ABOUT_URL.toStdString()),
        };
        const platform::Result result = platform_layer().write_registry_values(
            directories["app_windows_registry_key_path"].toStdString(), values);
        if (!result)
            throw std::runtime_error(result.error);
        print_line(QStringLiteral("[INFO]: Created registry entries."));
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error creating registry entries: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

static platform::ShellLink product_link(const DirectoryMap &directories, const QString &path)
{
    // The icon location carries ",0", the first icon in the file, matching IconIndex 0 in the
    // registry entry.
    return {path.toStdString(), directories["app_executable_path"].toStdString(),
            VeskText::APP_NAME.toStdString(),
            (directories["app_installed_ico_path"] + ",0").toStdString(),
            directories["app_executable_dir"].toStdString()};
}

bool Installer::create_windows_start_menu_shortcut()
{
    try {
        const DirectoryMap directories = application_directories();
        const QString user_directory = directories["app_user_start_menu_directory_path"];
        // The per-user Start Menu folder is deleted, so only the all-users folder holds the
        // shortcut.
        if (path_exists(user_directory))
            delete_directory(user_directory);
        create_directory(directories["app_public_start_menu_directory_path"]);
        const QString link_path = directories["app_public_start_menu_shortcut_path"];
        const platform::Result result
            = platform_layer().create_shell_link(product_link(directories, link_path));
        if (!result)
            throw std::runtime_error(result.error);
        print_line("[INFO]: Created Start Menu shortcut for all users: " + link_path);
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error creating Start Menu shortcut: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool Installer::create_windows_desktop_shortcut()
{
    try {
        const DirectoryMap directories = application_directories();
        const QString user_shortcut = directories["app_user_desktop_shortcut_path"];
        // Likewise, a per-user desktop shortcut is removed before the public one is written.
        if (path_exists(user_shortcut))
            std::filesystem::remove(host_path(user_shortcut));
        const QString link_path = directories["app_public_desktop_shortcut_path"];
        const platform::Result result
            = platform_layer().create_shell_link(product_link(directories, link_path));
        if (!result)
            throw std::runtime_error(result.error);
        print_line("[INFO]: Created desktop shortcut for all users: " + link_path);
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Error creating desktop shortcut: ")
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool Installer::create_linux_desktop_entry(const QString &key)
{
    // The key chooses only the entry's path and the wording of the log lines; both entries have
    // the same content.
    const bool start_menu = key == QLatin1String("app_start_menu_shortcut_path");
    try {
        const DirectoryMap directories = application_directories();
        const QString entry_path = directories[key];
        // The entry's folder, such as the applications folder under the data home, may not exist
        // yet.
        create_directory(parent_of(entry_path, os_name));
        platform::DesktopEntry entry;
        entry.file_path = entry_path.toStdString();
        entry.name = VeskText::APP_NAME.toStdString();
        entry.comment = "Image restoration by " + VeskText::PUBLISHER.toStdString();
        entry.exec = directories["app_executable_path"].toStdString();
        entry.icon = directories["app_installed_icon_path"].toStdString();
        entry.working_directory = directories["app_executable_dir"].toStdString();
        entry.installer_path = directories["app_installer_path"].toStdString();
        const platform::Result result = platform_layer().write_desktop_entry(entry);
        if (!result)
            throw std::runtime_error(result.error);
        print_line((start_menu ? QStringLiteral("[INFO]: Created Start Menu shortcut: ")
                               : QStringLiteral("[INFO]: Created desktop shortcut: "))
                   + entry_path);
        return true;
    } catch (const std::exception &error) {
        print_line((start_menu ? QStringLiteral("[ERROR]: Error creating Start Menu shortcut: ")
                               : QStringLiteral("[ERROR]: Error creating desktop shortcut: "))
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

QString Installer::get_install_date()
{
    // Eight digits, year then month then day, from the local date.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

void Installer::launch_application()
{
    try {
        const DirectoryMap directories = application_directories();
        const QString executable = directories["app_executable_path"];
        // On Windows the executable is started through explorer.exe, which the log line calls the
        // user context. If that fails, the executable is opened through the shell, and that result
        // is not checked.
        if (os_name == QLatin1String("Windows")) {
            const platform::Result started
                = platform_layer().start_detached("explorer.exe", {executable.toStdString()});
            if (started) {
                print_line(QStringLiteral("[INFO]: Launched application in user context via "
                                          "explorer.exe"));
                return;
            }
            print_line("[ERROR]: Failed to launch app in user context: "
                       + QString::fromStdString(started.error));
            platform_layer().shell_open(executable.toStdString());
        } else if (os_name == QLatin1String("Darwin")) {
            // On macOS the ".app" bundle is opened with open rather than by running its
            // executable.
            platform_layer().run_process("open", {directories["app_executable_dir"].toStdString()});
        } else {
            const platform::Result started
                = platform_layer().start_detached(executable.toStdString(), {});
            // A failed start on Linux throws into the catch; launch problems are only logged,
            // never reported to the caller.
            if (!started)
                throw std::runtime_error(started.error);
            print_line("[INFO]: Launched application: " + executable);
        }
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: Failed to launch application: ")
                   + QString::fromUtf8(error.what()));
    }
}

void Installer::start_install_worker()
{
    // Both progress bars are reset before the thread starts, so the new run begins from empty.
    if (linker) {
        linker->clear_install_task_progressbar();
        linker->clear_install_total_progressbar();
    }
    current_thread = new VeskInstallThread(this);
    current_thread->start();
}

bool Installer::dispose_of_current_thread()
{
    // Returns false when no run exists, which the exit handlers use to recognise a run already
    // cancelled.
    if (!current_thread)
        return false;
    // quit only ends the thread's event loop; wait then blocks until the thread has finished
    // before deleteLater schedules the object's deletion.
    if (current_thread->isRunning())
        current_thread->quit();
    current_thread->wait();
    current_thread->deleteLater();
    current_thread = nullptr;
    return true;
}

void Installer::cancel_install_worker()
{
    terminate_thread();
    dispose_of_current_thread();
}

void Installer::exit_install_worker()
{
    // After cancel_install_worker the run is already disposed of; a finish event still queued
    // must not show a page of a flow that is being closed.
    if (!dispose_of_current_thread())
        return;
    if (linker)
        linker->show_install_finish_page();
}

void Installer::exit_unsuccessful_install_worker(const QString &error_message)
{
    // Same guard as exit_install_worker; the error page shows the failed step's message.
    if (!dispose_of_current_thread())
        return;
    if (linker)
        linker->show_install_error_page(error_message);
}

} // namespace vesk
