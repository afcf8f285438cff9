// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/folders.h"

#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <filesystem>
#include <system_error>

namespace vesk::steps {

namespace {

const QString kUsersReadExecuteGrant = QStringLiteral("*S-1-5-32-545:(OI)(CI)(RX)");

QString decode_dropping_invalid(const std::string &bytes)
{
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

Failure deletion_failure(const QString &folder)
{
    const QString line = "Error Deleting " + folder + ".";
    return {line, {}};
}

} // namespace

bool path_exists(const QString &path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(host_path(path), error));
}

void create_folders(const RunContext &run, std::initializer_list<LayoutFolder> folders)
{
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
        if (!result)
            error = QString::fromStdString(result.error);
    }
    if (!error.isEmpty()) {
        run.diagnostic("[ERROR]: Error protecting the ProgramData folders: " + error);
        return Failure {};
    }
    run.diagnostic("[INFO]: Only administrators may change " + product
                   + "; users read and run it.");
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
    const platform::ProcessResult result = run.platform.run_process(
        "icacls",
        {install_dir.toStdString(), "/grant", kUsersReadExecuteGrant.toStdString(), "/T"});
    if (!result.started) {
        run.diagnostic("[ERROR]: Error setting user permissions: "
                       + QString::fromStdString(result.error));
        return Failure {};
    }
    if (result.exit_code != 0) {
        run.diagnostic("[WARNING]: Failed to set user permissions on install dir: "
                       + decode_dropping_invalid(result.standard_error));
        return Failure {};
    }
    run.diagnostic("[INFO]: Set read & execute permissions on " + install_dir + " for all users.");
    return done();
}

Outcome<> remove_application_folder(const RunContext &run)
{
    const QString folder = run.layout.executable_dir;
    if (!path_exists(folder) || last_path_component(folder) != VeskText::APP_NAME)
        return done();
    if (!delete_directory(folder, run.diagnostics))
        return deletion_failure(folder);
    return done();
}

Outcome<> remove_folder(const RunContext &run, LayoutFolder folder)
{
    if (!delete_directory(run.layout.*folder, run.diagnostics))
        return deletion_failure(run.layout.*folder);
    return done();
}

} // namespace vesk::steps
