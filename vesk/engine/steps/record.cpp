// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/record.h"

#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/steps/folders.h"
#include "vesk/support/files.h"

namespace vesk::steps {

Outcome<> export_configuration(const RunContext &run)
{
    if (!path_exists(run.layout.user_data_dir))
        create_directory(run.layout.user_data_dir, run.diagnostics);
    if (!ConfigurationFile(run.configuration, run.diagnostics)
             .write_installation(run.versions, run.layout.install_dir, run.installed_files))
        return Failure {};
    return done();
}

Outcome<> record_versions(const RunContext &run)
{
    if (!ConfigurationFile(run.configuration, run.diagnostics)
             .update_versions(run.versions.application.value_or(QString()),
                              run.versions.models.value_or(QString()),
                              run.versions.binaries.value_or(QString()), run.installed_files))
        return Failure {};
    return done();
}

} // namespace vesk::steps
