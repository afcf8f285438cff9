// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/folders.h"

#include "vesk/engine/installed/installed_files.h"
#include "vesk/platform/files.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vesk::steps {

namespace {

// Passed to icacls as the single argument after /grant. The call in grant_permissions adds /T, so
// every file and folder already below the chosen folder gets the grant.
const QString kUsersReadExecuteGrant = QStringLiteral("*S-1-5-32-545:(OI)(CI)(RX)");

// icacls output need not be valid UTF-8. fromUtf8 turns each invalid sequence into U+FFFD, and
// removing those characters leaves only the readable text for the warning line.
QString decode_dropping_invalid(const std::string &bytes)
{
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

// The status line names the folder, as the header requires. The second member is left empty.
Failure deletion_failure(const QString &folder)
{
    const QString line = "Error Deleting " + folder + ".";
    return {line, {}};
}

} // namespace

bool path_exists(const QString &path)
{
    std::error_code error;
    // symlink_status does not follow a link, so a dangling link counts as present. An error
    // reading the status gives no known type, and the path then reads as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(host_path(path), error));
}

void remove_empty_folders_above(const std::filesystem::path &path, const std::filesystem::path &top)
{
    namespace fs = std::filesystem;
    const fs::path normal_top = top.lexically_normal();
    // The loop starts at the removed file's parent and climbs. It stops at the root, at top
    // itself, or at a folder outside top, comparing component by component after normalising. For
    // file /i/a/b/f and top /i it tries /i/a/b, then /i/a, and never /i.
    for (fs::path folder = path.lexically_normal().parent_path();
         folder.has_relative_path() && folder != normal_top
         && std::mismatch(normal_top.begin(), normal_top.end(), folder.begin(), folder.end()).first
             == normal_top.end();
         folder = folder.parent_path()) {
        std::error_code error;
        // The climb ends at the first folder that is a link, is not a folder, is not empty, or
        // fails to go. Every folder above it still holds that one.
        if (!fs::is_directory(fs::symlink_status(folder, error)) || error
            || !fs::is_empty(folder, error) || error || !fs::remove(folder, error))
            return;
    }
}

void create_folders(const RunContext &run, std::initializer_list<LayoutFolder> folders)
{
    // Each folder is a pointer to a QString member of InstalledLayout, so its path is read from
    // this run's layout at the time of the call.
    for (const LayoutFolder folder : folders)
        create_directory(run.layout.*folder, run.diagnostics);
}

Outcome<> protect_shared_folders(const RunContext &run)
{
    if (!run.on(TargetOs::Windows))
        return done();
    const QString product = parent_of(run.layout.binaries_dir, run.os);
    const QString publisher = parent_of(product, run.os);
    QString error;
    // Both names are checked before any rights change, so a layout whose binaries folder sits
    // elsewhere never restricts an unrelated folder. A mismatch fails the step.
    if (last_path_component(product) != VeskText::APP_NAME
        || last_path_component(publisher) != VeskText::PUBLISHER) {
        error = QStringLiteral("ProgramData parent directory name mismatch.");
    } else {
        // The publisher's folder first: whoever owns it may rename the product's folder away
        // and put one of their own in its place.
        platform::Result result
            = run.platform.restrict_to_administrators(publisher.toStdString(), false);
        if (result)
            result = run.platform.restrict_to_administrators(product.toStdString(), true);
        // The first restriction's error stops the second. Whichever error occurs becomes the text
        // of the error line.
        if (!result)
            error = QString::fromStdString(result.error);
    }
    if (!error.isEmpty()) {
        run.error("Error protecting the ProgramData folders: " + error);
        return Failure {};
    }
    run.info("Only administrators may change " + product + "; users read and run it.");
    return done();
}

Outcome<> grant_permissions(const RunContext &run)
{
    if (!run.on(TargetOs::Windows))
        return done();
    // The grant reaches every file below its folder: on the root of a drive or share, which
    // holds everyone's files, it stays with the product's own folder.
    const QString install_dir = is_root_folder(run.os, run.layout.install_dir)
        ? run.layout.executable_dir
        : run.layout.install_dir;
    // Not starting icacls is an error line and a non-zero exit only a warning line, but both fail
    // the step.
    const platform::ProcessResult result = run.platform.run_process(
        "icacls",
        {install_dir.toStdString(), "/grant", kUsersReadExecuteGrant.toStdString(), "/T"});
    if (!result.started) {
        run.error("Error setting user permissions: " + QString::fromStdString(result.error));
        return Failure {};
    }
    if (result.exit_code != 0) {
        run.warning("Failed to set user permissions on install dir: "
                    + decode_dropping_invalid(result.standard_error));
        return Failure {};
    }
    run.info("Set read & execute permissions on " + install_dir + " for all users.");
    return done();
}

Outcome<> remove_application_folder(const RunContext &run)
{
    namespace fs = std::filesystem;
    const QString folder = run.layout.executable_dir;
    // An absent folder counts as done, so a second uninstall run passes this point. A folder with
    // another name is left alone.
    if (path_exists(folder) && last_path_component(folder) == VeskText::APP_NAME
        && !delete_directory(folder, run.diagnostics))
        return deletion_failure(folder);

    const fs::path install_dir = host_path(run.layout.install_dir);
    if (const auto record = run.recorded_files.find(Component::application);
        record != run.recorded_files.end()) {
        // Each path that recorded_files_in_place returns is joined below the install folder and
        // removed. The folders it leaves empty then go, up to but not including the install
        // folder.
        for (const std::string &path : recorded_files_in_place(install_dir, record->second)) {
            const fs::path file = install_dir / host_path_from_utf8(path);
            const QString text = QString::fromStdString(utf8_path(file));
            // The first file that cannot be removed stops the step, and the remaining files are
            // left for a later run.
            if (const platform::Result removed = platform::remove_file(utf8_path(file)); !removed) {
                run.error("Error removing " + text + ": " + QString::fromStdString(removed.error));
                return deletion_failure(text);
            }
            run.info("Deleted " + text);
            remove_empty_folders_above(file, install_dir);
        }
    }

    // Made for the product; with nothing else in it, it is not left behind empty.
    std::error_code error;
    // This runs after the application folder and the recorded files are gone, since either would
    // keep the install folder from being empty.
    if (last_path_component(run.layout.install_dir) == VeskText::PUBLISHER
        && fs::is_directory(fs::symlink_status(install_dir, error)) && !error
        && fs::is_empty(install_dir, error) && !error && fs::remove(install_dir, error))
        run.info("Removed the empty folder " + run.layout.install_dir);
    return done();
}

Outcome<> remove_folder(const RunContext &run, LayoutFolder folder)
{
    if (!delete_directory(run.layout.*folder, run.diagnostics))
        return deletion_failure(run.layout.*folder);
    return done();
}

} // namespace vesk::steps
