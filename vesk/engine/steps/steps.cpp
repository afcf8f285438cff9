// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/steps.h"

#include "vesk/config/config.h"
#include "vesk/engine/installed/compact_json.h"
#include "vesk/platform/files.h"
#include "vesk/support/diagnostics.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <QDate>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vesk {

using engine_detail::last_path_component;
using engine_detail::print_line;

namespace fs = std::filesystem;

QString RunContext::path(const char *key) const
{
    // The key is looked up in the run's directory table as Latin-1 text. Every path used by the
    // steps in this file is read through here.
    return directories[QString::fromLatin1(key)];
}

QString RunContext::join(std::initializer_list<QString> parts) const
{
    // Joined by join_path for the engine's target system name.
    return join_path(engine.os_name, parts);
}

namespace steps {

namespace {

// The product stops within this time after being told to; the files it held are free then.
constexpr int kPauseAfterStoppingMs = 500;

// Passed to icacls as the single argument after /grant. With /T it reaches every file and folder
// already below the install folder.
const QString kUsersReadExecuteGrant = QStringLiteral("*S-1-5-32-545:(OI)(CI)(RX)");

QString error_text(const std::exception &error)
{
    // what() is read as UTF-8 text for the error lines.
    return QString::fromUtf8(error.what());
}

QString json_string_literal(const QString &text)
{
    // Returns a double-quoted literal with quotes, backslashes and control characters escaped.
    // This is the form in which the script and the prompt go into the AppleScript command.
    return QString::fromStdString(nlohmann::json(text.toStdString()).dump());
}

QString decode_dropping_invalid(const std::string &bytes)
{
    // Invalid UTF-8 in icacls output becomes U+FFFD, which is dropped so that the warning keeps
    // only readable text.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

std::vector<std::string> utf8_list(const QStringList &texts)
{
    // Builds the argument list for run_process, one UTF-8 string per text, in order.
    std::vector<std::string> list;
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

// A name beside path, in the same parent, that is not taken: ".<name>.previous", then
// ".<name>.previous-2", ... A rename there never crosses a file system.
fs::path aside_path(const fs::path &path)
{
    // For /opt/P the candidates are /opt/.P.previous, then /opt/.P.previous-2, -3 and so on. Only
    // the first attempt has no number.
    const std::string stem = "." + utf8_path(path.filename()) + ".previous";
    for (int attempt = 1;; ++attempt) {
        fs::path candidate = path.parent_path()
            / host_path_from_utf8(attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
        std::error_code error;
        // A dangling link also counts as taken, since symlink_status does not follow it. The loop
        // returns the first free name and has no upper bound.
        if (!fs::exists(fs::symlink_status(candidate, error)))
            return candidate;
    }
}

// Whether entry is a name that aside_path gives to a copy of `name` (of any name when empty).
bool is_previous_copy(const std::string &entry, const std::string &name)
{
    static const std::string suffix = ".previous";
    const std::size_t at = entry.rfind(suffix);
    // A copy name needs a leading dot, a .previous, and at least one character between them. So
    // .previous alone and ..previous are not copies.
    if (entry.size() < 2 || entry.front() != '.' || at == std::string::npos || at < 2)
        return false;
    // What follows .previous must be nothing (the first copy) or a dash and one or more digits. So
    // .P.previous-12 passes, while .P.previous-x and .P.previous- do not.
    const std::string number = entry.substr(at + suffix.size());
    if (!number.empty()
        && (number.size() < 2 || number.front() != '-'
            || !std::all_of(number.begin() + 1, number.end(),
                            [](char c) { return c >= '0' && c <= '9'; })))
        return false;
    // of is the text between the leading dot and the last .previous. For example,
    // .a.previous.previous is a copy of a.previous.
    const std::string of = entry.substr(1, at - 1);
    return name.empty() ? !of.empty() : of == name;
}

bool is_within(const fs::path &path, const fs::path &folder)
{
    const fs::path normal_path = path.lexically_normal();
    const fs::path normal_folder = folder.lexically_normal();
    // Paths are compared component by component after lexical normalisation, without touching the
    // disk. /a/b is within /a, a folder is within itself, and /ab is not within /a.
    return std::mismatch(normal_folder.begin(), normal_folder.end(), normal_path.begin(),
                         normal_path.end())
               .first
        == normal_folder.end();
}

QString text_of(const fs::path &path)
{
    return QString::fromStdString(utf8_path(path));
}

// Pairs a target of the extraction with the name it was moved to, so that move_back can rename it
// back.
struct MovedAside
{
    fs::path original;
    fs::path aside;
};

void move_back(const std::vector<MovedAside> &moved)
{
    // The last move is undone first. A failed rename back is reported, and the other entries are
    // still tried.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code error;
        fs::rename(it->aside, it->original, error);
        if (error)
            print_line("[ERROR]: Could not restore " + text_of(it->original) + " from "
                       + text_of(it->aside) + ": " + QString::fromStdString(error.message()));
        else
            print_line("[INFO]: Restored " + text_of(it->original));
    }
}

// The safe form of an extraction that replaces earlier files (ExtractRule). Paths are the
// host's, joined as the extraction joins them.
bool extract_keeping_previous(const RunContext &run, const QString &zip_path,
                              const QString &destination, const QString &replaced,
                              bool create_destination)
{
    // What the extraction would replace: the folder the rule names, and the archive's own
    // top-level entries already in the destination (its cleaning step deletes those).
    std::vector<fs::path> targets;
    // The replaced folder comes first, so any archive entry inside it is covered and not moved on
    // its own.
    if (!replaced.isEmpty())
        targets.push_back(host_path(replaced));
    std::vector<fs::path> extracted_entries;
    // Without a listing, only the replaced folder is moved aside, and only it is removed after a
    // failed extraction.
    if (const std::optional<ZipListing> listing = run.engine.get_zip_contents(zip_path)) {
        for (const auto &[name, kind] : *listing) {
            const fs::path entry = host_path(destination) / host_path(name);
            // Every entry is kept for cleanup after a failed extraction, whether or not it existed
            // before.
            extracted_entries.push_back(entry);
            const bool covered
                = std::any_of(targets.begin(), targets.end(), [&entry](const fs::path &target) {
                      return is_within(entry, target);
                  });
            std::error_code error;
            // An entry is moved only if it is already present and not inside an earlier target.
            // With replaced /opt/P and destination /opt/P, the entry /opt/P/App is covered by the
            // folder's own move.
            if (!covered && fs::exists(fs::symlink_status(entry, error)))
                targets.push_back(entry);
        }
    }

    std::vector<MovedAside> moved;
    for (const fs::path &target : targets) {
        const fs::path aside = aside_path(target);
        std::error_code error;
        // At the first target that cannot move, the targets already moved come back and nothing is
        // extracted.
        fs::rename(target, aside, error);
        if (error) {
            print_line("[ERROR]: Could not move " + text_of(target)
                       + " aside: " + QString::fromStdString(error.message()));
            move_back(moved);
            return false;
        }
        print_line("[INFO]: Moved " + text_of(target) + " aside to " + text_of(aside));
        moved.push_back({target, aside});
    }

    // The destination is made only after the moves. When it is the replaced folder or lies below
    // it, the rename has just taken it away.
    if (create_destination)
        create_directory(destination);
    // The moved-aside copies are deleted only after the whole archive is out. A failed deletion
    // only warns and never fails the step.
    if (run.engine.decompress_zip(zip_path, destination)) {
        // A previous file still in use (the running installer copy, on Windows) cannot go
        // yet; the next update run removes it (remove_previous_copies).
        for (const MovedAside &entry : moved) {
            const platform::Result removed = platform::remove_tree(utf8_path(entry.aside));
            if (!removed)
                print_line("[WARNING]: The previous " + text_of(entry.original)
                           + " could not be removed and stays as " + text_of(entry.aside)
                           + " until the next update: " + QString::fromStdString(removed.error));
        }
        return true;
    }

    // Whatever the failed extraction created goes, then the previous files come back.
    std::vector<fs::path> partial = extracted_entries;
    // The replaced path was moved aside, so anything there now came from this extraction and is
    // removed as well.
    if (!replaced.isEmpty())
        partial.push_back(host_path(replaced));
    for (const fs::path &path : partial) {
        const platform::Result removed = platform::remove_tree(utf8_path(path));
        if (!removed)
            print_line("[ERROR]: Could not remove the partial extraction " + text_of(path) + ": "
                       + QString::fromStdString(removed.error));
    }
    // The partial entries are removed before restoring, so that the renames back find their names
    // free.
    move_back(moved);
    return false;
}

platform::ShellLink product_link(const RunContext &run, const QString &link_path)
{
    // The target, name, icon and working folder all come from the run's paths. The ",0" selects
    // the first icon in the icon file, which is the icon-location form that shell links use.
    return {link_path.toStdString(), run.path("app_executable_path").toStdString(),
            VeskText::APP_NAME.toStdString(),
            (run.path("app_installed_ico_path") + ",0").toStdString(),
            run.path("app_executable_dir").toStdString()};
}

} // namespace

RunResult fail(const VeskBaseManager &engine, const StepFailure &failure)
{
    // A step that stopped for a cancel did not fail: whoever cancelled says so.
    if (engine.is_cancelled())
        return {false, failure.message};
    // When not cancelled, the status line goes to the engine and the diagnostic to the output,
    // each only when set. The message is returned in both cases.
    if (!failure.status.isEmpty())
        engine.emit_status(failure.status);
    if (!failure.diagnostic.isEmpty())
        print_line(failure.diagnostic);
    return {false, failure.message};
}

bool path_exists(const QString &path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(host_path(path), error));
}

QString parent_of(const QString &path, const QString &os_name)
{
    // On Windows a path may use either separator, so the later one is the cut: C:\a/b gives C:\a.
    // On other systems only / counts.
    const qsizetype cut = os_name == QLatin1String("Windows")
        ? std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'))
        : path.lastIndexOf(u'/');
    // A path with no separator, such as name, has no parent. A separator at position 0 keeps the
    // root, so /a gives /.
    if (cut < 0)
        return QString();
    if (cut == 0)
        return path.left(1);
    return path.left(cut);
}

void create_folders(const RunContext &run, std::initializer_list<const char *> keys)
{
    // Results are not checked. A missing folder shows up when a later step writes into it.
    for (const char *key : keys)
        create_directory(run.path(key));
}

void stop_product(const RunContext &run)
{
    if (run.on("Linux")) {
        // This installation's product, known by its executable file: a name would reach the
        // product of every other installation, and of every user when run as root.
        const platform::Result stopped = run.engine.platform_layer().stop_program(
            run.path("app_executable_path").toStdString());
        if (!stopped)
            print_line("[ERROR]: Error killing main app: " + QString::fromStdString(stopped.error));
        // The pause follows even when stopping failed, so the files get the same time to be freed.
        run.engine.sleep_thread_for_ms(kPauseAfterStoppingMs);
        return;
    }
    const QStringList command = product_stop_command(run.os_name());
    // An empty command stops nothing and also skips the pause.
    if (command.isEmpty())
        return;
    // The exit code is ignored: with no process of that name running the command fails, and that
    // is the usual case.
    const platform::ProcessResult result = run.engine.platform_layer().run_process(
        command.first().toStdString(), utf8_list(command.mid(1)));
    if (!result.started)
        print_line("[ERROR]: Error killing main app: " + QString::fromStdString(result.error));
    run.engine.sleep_thread_for_ms(kPauseAfterStoppingMs);
}

bool download_component(const RunContext &run, Component component)
{
    const ComponentInfo &info = component_info(component);
    const QString target = run.path(info.download_path_key);
    try {
        const std::optional<QString> &version = component_version(run.versions, component);
        // A missing version is thrown into the same catch as a failed download, so both give one
        // error line and return false.
        if (!version)
            throw std::runtime_error("no version to download");
        return run.engine.download_archive(info.archive_type, *version, target);
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error downloading " + last_path_component(target) + ": "
                   + error_text(error));
    }
    return false;
}

bool extract_component(const RunContext &run, Component component, const ExtractRule &rule)
{
    // A cancelled run replaces nothing: the previous files stay as they are.
    if (run.engine.is_cancelled())
        return false;
    const QString zip_path = run.path(component_info(component).download_path_key);
    const QString destination = run.path(rule.destination_key);
    QString replaced;
    if (rule.replaced_key) {
        const QString folder = run.path(rule.replaced_key);
        // A folder is replaced only if it exists and, when the rule asks, has the publisher's
        // name. Any other folder at that key stays and is extracted over.
        if (path_exists(folder)
            && (!rule.only_if_named_publisher
                || last_path_component(folder) == VeskText::PUBLISHER))
            replaced = folder;
    }
    // This path keeps the old files aside and restores them on failure. The path below deletes
    // first, so a failed extraction leaves the previous files gone.
    if (rule.keep_previous_until_done)
        return extract_keeping_previous(run, zip_path, destination, replaced,
                                        rule.create_destination);
    if (!replaced.isEmpty())
        delete_directory(replaced);
    if (rule.create_destination)
        create_directory(destination);
    return run.engine.decompress_zip(zip_path, destination);
}

std::vector<std::filesystem::path> previous_copies(const RunContext &run)
{
    std::vector<fs::path> found;
    const auto look_in = [&found](const fs::path &folder, const std::string &name) {
        std::error_code error;
        // An absent or unreadable folder yields no entries, and an error part-way through ends
        // that folder's scan without a report.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (is_previous_copy(utf8_path(entry->path().filename()), name))
                found.push_back(entry->path());
        }
    };
    // The install directory as a whole is moved aside within its parent, where only its own
    // previous copies are looked for; inside the product's folders, any.
    const fs::path install_dir = host_path(run.path("app_install_dir")).lexically_normal();
    const std::string install_name = utf8_path(install_dir.filename());
    // An empty name, as from a path ending in a separator or a root, would match every copy in the
    // parent. In that case the parent is not searched.
    if (!install_name.empty())
        look_in(install_dir.parent_path(), install_name);
    for (const char *key : {"app_install_dir", "app_component_dir", "app_binaries_dir"})
        look_in(host_path(run.path(key)), {});
    // The same copy is found twice when two keys name the same folder. Sorting lets unique drop
    // the repeat, so each copy is removed once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void remove_previous_copies(const RunContext &run)
{
    for (const fs::path &copy : previous_copies(run)) {
        const platform::Result removed = platform::remove_tree(utf8_path(copy));
        // Every copy is tried. One that stays is only a warning and is found again by the next
        // update run.
        if (removed)
            print_line("[INFO]: Removed the previous copy " + text_of(copy));
        else
            print_line("[WARNING]: Could not remove the previous copy " + text_of(copy) + ": "
                       + QString::fromStdString(removed.error));
    }
}

bool write_uninstall_entry(const RunContext &run, InstallDate install_date)
{
    try {
        platform::UninstallEntry entry;
        entry.display_name = VeskText::APP_NAME.toStdString();
        // value() throws when the run has no application version, and the catch turns that into
        // the error line and false.
        entry.display_version = run.versions.application.value().toStdString();
        entry.install_location = run.path("app_executable_dir").toStdString();
        entry.publisher = VeskText::PUBLISHER.toStdString();
        entry.installer_path = run.path("app_installer_path").toStdString();
        entry.display_icon = run.path("app_installed_ico_path").toStdString();
        // The three folders' sizes from get_folder_size_kb are summed, then narrowed to 32 bits
        // for the entry.
        entry.estimated_size_kb
            = static_cast<std::uint32_t>(get_folder_size_kb(run.path("app_install_dir"))
                                         + get_folder_size_kb(run.path("app_component_dir"))
                                         + get_folder_size_kb(run.path("app_user_data_dir")));
        // Only write sets the date, as eight digits in the form yyyyMMdd. With keep, the field
        // stays as constructed.
        if (install_date == InstallDate::write)
            entry.install_date
                = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
        entry.about_url = VeskServer::ABOUT_URL.toStdString();
        const platform::Result result = run.engine.platform_layer().write_registry_values(
            run.path("app_windows_registry_key_path").toStdString(),
            platform::uninstall_entry_values(entry));
        // A failed registry write is thrown so that it shares the catch's error line with any
        // other exception.
        if (!result)
            throw std::runtime_error(result.error);
        print_line(QStringLiteral("[INFO]: Created registry entries."));
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error creating registry entries: " + error_text(error));
    }
    return false;
}

bool create_start_menu_shortcut(const RunContext &run)
{
    try {
        const QString user_directory = run.path("app_user_start_menu_directory_path");
        // The user's own Start Menu folder of the product is deleted first, so that only the
        // all-users link remains. The deletion result is not checked.
        if (path_exists(user_directory))
            delete_directory(user_directory);
        create_directory(run.path("app_public_start_menu_directory_path"));
        const QString link_path = run.path("app_public_start_menu_shortcut_path");
        const platform::Result result
            = run.engine.platform_layer().create_shell_link(product_link(run, link_path));
        if (!result)
            throw std::runtime_error(result.error);
        print_line("[INFO]: Created Start Menu shortcut for all users: " + link_path);
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error creating Start Menu shortcut: " + error_text(error));
    }
    return false;
}

bool create_desktop_shortcut(const RunContext &run)
{
    try {
        const QString user_shortcut = run.path("app_user_desktop_shortcut_path");
        if (path_exists(user_shortcut))
            fs::remove(host_path(user_shortcut));
        const QString link_path = run.path("app_public_desktop_shortcut_path");
        const platform::Result result
            = run.engine.platform_layer().create_shell_link(product_link(run, link_path));
        if (!result)
            throw std::runtime_error(result.error);
        print_line("[INFO]: Created desktop shortcut for all users: " + link_path);
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error creating desktop shortcut: " + error_text(error));
    }
    return false;
}

bool write_desktop_entry(const RunContext &run, DesktopEntry which)
{
    const bool start_menu = which == DesktopEntry::start_menu;
    try {
        const QString entry_path
            = run.path(start_menu ? "app_start_menu_shortcut_path" : "app_desktop_shortcut_path");
        // The entry's folder is made first. Its result is not checked, because a failed folder
        // shows up as a failed write.
        create_directory(parent_of(entry_path, run.os_name()));
        platform::DesktopEntry entry;
        entry.file_path = entry_path.toStdString();
        entry.name = VeskText::APP_NAME.toStdString();
        entry.comment = "Image restoration by " + VeskText::PUBLISHER.toStdString();
        entry.exec = run.path("app_executable_path").toStdString();
        entry.icon = run.path("app_installed_icon_path").toStdString();
        entry.working_directory = run.path("app_executable_dir").toStdString();
        // The installer copy's path, which the entry's Update and Uninstall actions run.
        entry.installer_path = run.path("app_installer_path").toStdString();
        const platform::Result result = run.engine.platform_layer().write_desktop_entry(entry);
        if (!result)
            throw std::runtime_error(result.error);
        print_line((start_menu ? QStringLiteral("[INFO]: Created Start Menu shortcut: ")
                               : QStringLiteral("[INFO]: Created desktop shortcut: "))
                   + entry_path);
        return true;
    } catch (const std::exception &error) {
        print_line((start_menu ? QStringLiteral("[ERROR]: Error creating Start Menu shortcut: ")
                               : QStringLiteral("[ERROR]: Error creating desktop shortcut: "))
                   + error_text(error));
    }
    return false;
}

bool protect_shared_folders(const RunContext &run)
{
    if (!run.on("Windows"))
        return true;
    try {
        const QString product = parent_of(run.path("app_binaries_dir"), run.os_name());
        const QString publisher = parent_of(product, run.os_name());
        // Both names are checked before any rights change, so binaries below an unexpected folder
        // never make an unrelated folder administrators-only.
        if (last_path_component(product) != VeskText::APP_NAME
            || last_path_component(publisher) != VeskText::PUBLISHER)
            throw std::runtime_error("ProgramData parent directory name mismatch.");
        platform::Platform &platform = run.engine.platform_layer();
        // The publisher's folder first: whoever owns it may rename the product's folder away
        // and put one of their own in its place.
        platform::Result result
            = platform.restrict_to_administrators(publisher.toStdString(), false);
        // The product's folder is restricted only after the publisher's has been.
        if (result)
            result = platform.restrict_to_administrators(product.toStdString(), true);
        if (!result)
            throw std::runtime_error(result.error);
        print_line("[INFO]: Only administrators may change " + product
                   + "; users read and run it.");
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error protecting the ProgramData folders: " + error_text(error));
    }
    return false;
}

bool remove_application_folder(const RunContext &run)
{
    const QString folder = run.path("app_executable_dir");
    // A folder that is absent, or named other than the product, counts as done. The path comes
    // from the configuration file, and a folder with another name is not removed.
    if (!path_exists(folder) || last_path_component(folder) != VeskText::APP_NAME)
        return true;
    return delete_directory(folder);
}

bool remove_folder(const RunContext &run, const char *key)
{
    return delete_directory(run.path(key));
}

bool remove_desktop_shortcuts(const RunContext &run)
{
    try {
        // The all-users link is tried first. The first failure throws, and the user's own link is
        // then not tried.
        for (const char *key :
             {"app_public_desktop_shortcut_path", "app_user_desktop_shortcut_path"}) {
            const QString shortcut = run.path(key);
            if (!path_exists(shortcut))
                continue;
            const platform::Result removed = platform::remove_file(shortcut.toStdString());
            if (!removed)
                throw std::runtime_error(removed.error);
            print_line("[INFO]: Deleted desktop shortcut: " + shortcut);
        }
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error deleting the desktop shortcut: " + error_text(error));
    }
    return false;
}

bool remove_start_menu_shortcuts(const RunContext &run)
{
    if (!delete_directory(run.path("app_public_start_menu_directory_path")))
        return false;
    return delete_directory(run.path("app_user_start_menu_directory_path"));
}

bool remove_uninstall_entry(const RunContext &run)
{
    try {
        const platform::Result removed = run.engine.platform_layer().delete_registry_key(
            run.path("app_windows_registry_key_path").toStdString());
        if (!removed)
            throw std::runtime_error(removed.error);
        // A key that is already gone comes back as success with not_found set. That gives a
        // warning line, and the step still succeeds.
        print_line(
            removed.not_found
                ? QStringLiteral("[WARNING]: Registry entries not found.")
                : QStringLiteral("[INFO]: Removed registry entries from HKEY_LOCAL_MACHINE."));
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error removing registry entries: " + error_text(error));
    }
    return false;
}

bool remove_desktop_entry(const RunContext &run, DesktopEntry which)
{
    const bool start_menu = which == DesktopEntry::start_menu;
    try {
        const QString entry
            = run.path(start_menu ? "app_start_menu_shortcut_path" : "app_desktop_shortcut_path");
        // An absent entry needs nothing done, so the step succeeds.
        if (path_exists(entry)) {
            const platform::Result removed = platform::remove_file(entry.toStdString());
            if (!removed)
                throw std::runtime_error(removed.error);
            print_line((start_menu ? QStringLiteral("[INFO]: Deleted Start Menu shortcut: ")
                                   : QStringLiteral("[INFO]: Deleted desktop shortcut: "))
                       + entry);
        }
        return true;
    } catch (const std::exception &error) {
        print_line((start_menu ? QStringLiteral("[ERROR]: Error deleting the Start Menu shortcut: ")
                               : QStringLiteral("[ERROR]: Error deleting the desktop shortcut: "))
                   + error_text(error));
    }
    return false;
}

QString configured_install_directory(const std::optional<nlohmann::ordered_json> &config)
{
    // Every gap throws: no configuration read, no install_directory key, or a value that is not a
    // string or is empty. A non-empty string is returned as it is.
    if (!config)
        throw std::runtime_error("The application configuration has not been read.");
    const auto install_directory = config->find("install_directory");
    if (install_directory == config->end() || !install_directory->is_string()
        || install_directory->get<std::string>().empty())
        throw std::runtime_error("The configuration file names no install directory.");
    return QString::fromStdString(install_directory->get<std::string>());
}

bool grant_permissions(const RunContext &run)
{
    if (!run.on("Windows"))
        return true;
    try {
        const QString install_dir = run.path("app_install_dir");
        // Not starting icacls is thrown as an error. A non-zero exit is only a warning line, but
        // still returns false.
        const platform::ProcessResult result = run.engine.platform_layer().run_process(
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
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error setting user permissions: " + error_text(error));
    }
    return false;
}

bool export_configuration(const RunContext &run)
{
    try {
        const QString data_dir = run.path("app_user_data_dir");
        if (!path_exists(data_dir))
            create_directory(data_dir);
        nlohmann::ordered_json config;
        // Each value() throws when the run lacks that version, so no file is written unless all
        // three versions are known. ordered_json keeps the keys in insertion order.
        config["application_version"] = run.versions.application.value().toStdString();
        config["model_version"] = run.versions.models.value().toStdString();
        config["binaries_version"] = run.versions.binaries.value().toStdString();
        config["install_directory"] = run.path("app_install_dir").toStdString();
        // The file name is joined inside the user data folder with the target system's separators.
        write_configuration_file(run.join({data_dir, VeskPath::APP_CONFIG_FILENAME}), config);
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error exporting application configuration to file: "
                   + error_text(error));
    }
    return false;
}

void remove_archives(const RunContext &run)
{
    try {
        // The first exception ends the loop, so the archives after it stay. The only trace is the
        // warning line.
        for (const ComponentInfo &component : components()) {
            const QString path = run.path(component.download_path_key);
            if (path_exists(path))
                fs::remove(host_path(path));
        }
    } catch (const std::exception &error) {
        print_line("[WARNING]: Could not clean up temporary files: " + error_text(error));
    }
}

void launch_product(const RunContext &run)
{
    try {
        const QString executable = run.path("app_executable_path");
        platform::Platform &platform = run.engine.platform_layer();
        if (run.on("Windows")) {
            // Through the shell, so that the product runs in the signed-in user's context and
            // not with the installer's administrator rights.
            const platform::Result started
                = platform.start_detached("explorer.exe", {executable.toStdString()});
            if (started) {
                print_line(QStringLiteral("[INFO]: Launched application in user context via "
                                          "explorer.exe"));
                return;
            }
            print_line("[ERROR]: Failed to launch app in user context: "
                       + QString::fromStdString(started.error));
            // As a fallback the executable is opened through the shell, and that result is not
            // checked.
            platform.shell_open(executable.toStdString());
        } else if (run.on("Darwin")) {
            // The bundle folder is opened, not the executable inside it, and the result is not
            // checked.
            platform.run_process("open", {run.path("app_executable_dir").toStdString()});
        } else {
            const platform::Result started = platform.start_detached(executable.toStdString(), {});
            // Only this branch reports its failure through the catch and its generic error line.
            if (!started)
                throw std::runtime_error(started.error);
            print_line("[INFO]: Launched application: " + executable);
        }
    } catch (const std::exception &error) {
        print_line("[ERROR]: Failed to launch application: " + error_text(error));
    }
}

QString shell_word(const QString &text)
{
    // Single quotes, each ' written as '\'': quotes, $( ), backticks and new lines stay text.
    QString quoted = text;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QStringLiteral("'") + quoted + QStringLiteral("'");
}

ElevatedScriptResult run_elevated_script(const RunContext &run,
                                         const std::function<QStringList()> &build_commands,
                                         const ElevatedScriptTexts &texts)
{
    try {
        // Checked before build_commands runs, so no lines are built for a folder that is not a
        // bundle.
        if (!run.path("app_executable_dir").endsWith(QLatin1String(".app"))) {
            const QString violation = QStringLiteral("App executable directory must end with .app");
            print_line("[ERROR]: Path validation failed: " + violation);
            return {false,
                    texts.invalid_path_message.isEmpty() ? violation : texts.invalid_path_message};
        }
        const QStringList commands = build_commands();
        // An empty script returns early only when the flow supplies a line for it. Otherwise the
        // password dialog still shows.
        if (commands.isEmpty() && !texts.nothing_to_do_line.isEmpty()) {
            print_line(texts.nothing_to_do_line);
            return {true, QString()};
        }
        const QString script = commands.join(QLatin1Char('\n'));
        // The joined lines and the prompt are both embedded as double-quoted literals, so their
        // quotes and line breaks do not end the AppleScript strings.
        const QString command = "do shell script " + json_string_literal(script)
            + " with administrator privileges with prompt " + json_string_literal(texts.prompt);
        print_line(texts.requesting_line);
        const platform::ProcessResult result
            = run.engine.platform_layer().run_process("osascript", {"-e", command.toStdString()});
        // Not starting osascript is reported with error_prefix, as is any exception from
        // build_commands, and its text becomes the message.
        if (!result.started)
            throw std::runtime_error(result.error);
        if (result.exit_code == 0) {
            print_line(texts.success_line);
            return {true, QString()};
        }
        // The trimmed standard error is the reason, and "Unknown error" is used when it is empty.
        QString error = QString::fromStdString(result.standard_error).trimmed();
        if (error.isEmpty())
            error = QStringLiteral("Unknown error");
        print_line(texts.failed_prefix + error);
        // The password dialog dismissed: "User canceled." with error number -128.
        if (error.contains(QLatin1String("user canceled"), Qt::CaseInsensitive)
            || error.contains(QLatin1String("-128")))
            return {false, texts.cancelled_message};
        // Any other failure gives the flow's prefix followed by osascript's error text.
        return {false, texts.failure_prefix + error};
    } catch (const std::exception &error) {
        print_line(texts.error_prefix + error_text(error));
        return {false, error_text(error)};
    }
}

} // namespace steps
} // namespace vesk
