// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/run/run_context.h"

#include "vesk/support/run_log.h"

#include <stdexcept>

namespace vesk {

// The line goes to the run's log before it goes to events, so it is logged even when the events
// pass no status on, as a runner's Forwarder does for a flow without Report::status.
void report_status(RunEvents &events, const QString &line)
{
    run_log::write(QStringLiteral("[STATUS]: ") + line);
    events.status(line);
}

// When no NetworkHealth is given, the context makes one from the configured mirrors. downloader is
// handed the network member, which is already set only because network is declared before
// downloader in RunContext.
RunContext::RunContext(const Configuration &configuration_, TargetOs os_,
                       platform::Platform &platform_, RunControl &control_, RunEvents &events_,
                       DiagnosticSink &diagnostics_, ArchiveStore &archives,
                       const release::ReleaseIntegrity &integrity_,
                       Extractor::FreeSpaceProbe free_space,
                       std::shared_ptr<NetworkHealth> network_)
    : configuration(configuration_)
    , os(os_)
    , platform(platform_)
    , control(control_)
    , events(events_)
    , diagnostics(diagnostics_)
    , network(network_ ? std::move(network_)
                       : std::make_shared<NetworkHealth>(configuration_.server.mirrors))
    , downloader(configuration_, control_, diagnostics_, archives, network)
    , extractor(os_, control_, diagnostics_, archives, platform_, std::move(free_space))
    , integrity(integrity_)
{ }

void RunContext::status(const QString &line) const
{
    report_status(events, line);
}

// Throws while versions holds no version for the component; otherwise the archive's file name for
// that version is joined to the layout's user temp folder with the run's system separator.
QString RunContext::archive_path(Component component) const
{
    const std::optional<QString> &version = component_version(versions, component);
    if (!version)
        throw std::runtime_error("no version of the "
                                 + component_info(component).archive_type.toStdString()
                                 + " is known yet");
    return join({layout.user_temp_dir, archive_file_name(component, *version)});
}

} // namespace vesk
