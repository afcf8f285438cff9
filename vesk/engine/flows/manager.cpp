// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/manager.h"

#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/release/catalog.h"
#include "vesk/engine/release/components.h"
#include "vesk/engine/transfer/downloader.h"

#include <stdexcept>

namespace vesk {

// Holds what every flow's run shares and lends it out. run_context builds a context over the
// configuration, platform, diagnostics, archives and integrity records, with a fresh network
// record. get_available_versions keeps the release's integrity records and rollout for the
// downloads and version choices that follow it. start_run runs a flow on the runner's thread with
// run_events_ pointing at that run's events. The default diagnostics are standard output, held by
// a shared pointer whose deleter does nothing, so the engine never destroys that sink.
VeskBaseManager::VeskBaseManager(std::shared_ptr<const Configuration> configuration,
                                 VeskReporter *linker_, EngineFlow flow, Reports reports,
                                 QObject *parent)
    : QObject(parent)
    , linker(linker_)
    , configuration_(std::move(configuration))
    , platform_(platform::create_host_platform())
    , diagnostics_(std::shared_ptr<DiagnosticSink>(&standard_output(), [](DiagnosticSink *) {}))
    , runner_(flow, reports, control_, linker_, this)
{ }

VeskBaseManager::~VeskBaseManager() = default;

void VeskBaseManager::set_platform(std::shared_ptr<platform::Platform> platform)
{
    platform_ = std::move(platform);
}

void VeskBaseManager::set_configuration(std::shared_ptr<const Configuration> configuration)
{
    configuration_ = std::move(configuration);
}

void VeskBaseManager::set_diagnostics(std::shared_ptr<DiagnosticSink> diagnostics)
{
    diagnostics_ = std::move(diagnostics);
}

void VeskBaseManager::set_proxy(const ProxySetting &proxy)
{
    // The configuration is copied and the pointer replaced, so any other holder of the old
    // Configuration keeps the old proxy.
    auto changed = std::make_shared<Configuration>(*configuration_);
    changed->server.proxy = proxy;
    configuration_ = std::move(changed);
}

RunContext VeskBaseManager::run_context()
{
    // Each run starts with a new NetworkHealth built from the configured mirrors; the catalog
    // fetch and the downloader are both handed this one.
    run_network_ = std::make_shared<NetworkHealth>(configuration_->server.mirrors);
    return {*configuration_, target_os_, *platform_, control_,          events(),
            *diagnostics_,   archives_,  integrity_, free_space_probe_, run_network_};
}

Extractor VeskBaseManager::extractor()
{
    return {target_os_, control_, *diagnostics_, archives_, *platform_, free_space_probe_};
}

bool VeskBaseManager::start_run(std::function<RunResult()> run, EndLines lines)
{
    return runner_.start([this, run = std::move(run), lines](RunEvents &events) {
        // Set only while run() executes on the run's thread, so events() reaches the run's events
        // then and the empty ones otherwise.
        run_events_ = &events;
        const RunResult result = run();
        run_events_ = nullptr;
        // The end line follows the result: a success with an empty succeeded text writes nothing,
        // and a failure writes lines.failed at error level.
        const QString &text = result.succeeded() ? lines.succeeded : lines.failed;
        if (!text.isEmpty())
            diagnostics_->write(result.succeeded() ? LogLevel::info : LogLevel::error, text);
        return result;
    });
}

std::optional<nlohmann::ordered_json> VeskBaseManager::read_application_config(
    const Configuration &configuration)
{
    // Static and tied to no engine, so its lines go to standard output rather than to a sink set
    // with set_diagnostics.
    return ConfigurationFile(configuration, standard_output()).read();
}

bool VeskBaseManager::update_application_config(const Configuration &configuration,
                                                const QString &new_app_version,
                                                const QString &new_model_version,
                                                const QString &new_binaries_version)
{
    return ConfigurationFile(configuration, standard_output())
        .update_versions(new_app_version, new_model_version, new_binaries_version);
}

std::optional<VersionSection> VeskBaseManager::get_available_versions()
{
    ReleaseCatalog catalog(*configuration_, *diagnostics_);
    catalog.set_record_serial(!check_only_);
    Outcome<Release> release
        = catalog.fetch(target_os_, control_.cancel_token(), run_network_.get());
    if (!release)
        return std::nullopt;
    // Only a successful fetch replaces the integrity records and the rollout; a failed one leaves
    // the previous release's in place.
    integrity_ = std::move(release.value().integrity);
    rollout_ = std::move(release.value().rollout);
    return std::move(release.value().section);
}

bool VeskBaseManager::download_archive(const QString &archive_type, const QString &version,
                                       const QString &download_archive_path, qint64 packet_size)
{
    const std::optional<Component> component = component_for_archive_type(archive_type);
    if (!component)
        throw std::invalid_argument("Invalid archive_type: " + archive_type.toStdString());
    // The integrity record is looked up in integrity_, which only get_available_versions fills, so
    // that call comes first for the record to belong to this release.
    const DownloadRequest request {
        archive_urls(configuration_->server.mirrors, *component, version, target_os_),
        download_archive_path, archive_record(integrity_, *component, version, target_os_),
        packet_size};
    const Outcome<> downloaded
        = Downloader(*configuration_, control_, *diagnostics_, archives_, run_network_)
              .download(request, events());
    // The documented operation raises what the transfer failed with.
    if (!downloaded && !downloaded.failure().message.isEmpty())
        throw std::runtime_error(downloaded.failure().message.toStdString());
    return static_cast<bool>(downloaded);
}

bool VeskBaseManager::decompress_zip(const QString &zip_path, const QString &extract_path,
                                     bool delete_archive)
{
    return static_cast<bool>(extractor().extract(zip_path, extract_path, delete_archive, events()));
}

} // namespace vesk
