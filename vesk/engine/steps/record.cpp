// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/record.h"

#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/steps/folders.h"
#include "vesk/support/files.h"

namespace vesk::steps {

Outcome<> read_installation(RunContext &run, const std::optional<nlohmann::ordered_json> &config)
{
    // An install directory must be readable from the record. Otherwise its failure is returned as
    // is, and the run's layout stays unchanged.
    const Outcome<QString> install_dir = configured_install_directory(config);
    if (!install_dir)
        return install_dir.failure();
    // The layout is rebuilt below the recorded install directory. *config is dereferenced below
    // only after the directory lookup has succeeded.
    run.layout
        = installed_layout(run.configuration, LayoutInputs::from_host(run.os, install_dir.value()));
    run.recorded_files = read_all_installed_files(*config);
    return done();
}

Outcome<> export_configuration(const RunContext &run)
{
    // The user data folder is made first when missing. Its result is not checked, because a failed
    // write then returns the failure.
    if (!path_exists(run.layout.user_data_dir))
        create_directory(run.layout.user_data_dir, run.diagnostics);
    if (!ConfigurationFile(run.configuration, run.diagnostics)
             .write_installation(run.versions, run.layout.install_dir, run.installed_files))
        return Failure {};
    return done();
}

Outcome<> record_versions(const RunContext &run)
{
    // A version the run lacks is passed as empty text. A false result from the update becomes a
    // failure with no text of its own.
    if (!ConfigurationFile(run.configuration, run.diagnostics)
             .update_versions(run.versions.application.value_or(QString()),
                              run.versions.models.value_or(QString()),
                              run.versions.binaries.value_or(QString()), run.installed_files))
        return Failure {};
    return done();
}

} // namespace vesk::steps
