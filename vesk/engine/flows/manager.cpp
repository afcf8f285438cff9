// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/manager.h"

#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/support/http_session.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace vesk {
namespace {

// The highest publication serial accepted on this machine: a properly signed but older
// versions file (a replayed release with a known flaw, a stale mirror) is refused.
QString accepted_serial_path(const Configuration &configuration)
{
    return join_path(configuration.os,
                     {configuration.paths.user_data_dir, QStringLiteral("release_serial")});
}

// 0 when nothing was accepted yet. A file that cannot be read is an error, never a 0: that
// would silently lift the protection.
std::uint64_t read_accepted_serial(const Configuration &configuration)
{
    QFile file(accepted_serial_path(configuration));
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Release serial unreadable: cannot read "
                                 + file.fileName().toStdString() + ": "
                                 + file.errorString().toStdString());
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const qulonglong serial = text.toULongLong(&ok);
    if (!ok || text.isEmpty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("Release serial unreadable: " + file.fileName().toStdString()
                                 + " does not hold a release serial; remove it to accept the "
                                   "server's current release");
    return serial;
}

// Replaced whole in one step, like the configuration file. Not being able to record it only
// weakens the next run's check, so it warns instead of failing this one.
void store_accepted_serial(const Configuration &configuration, DiagnosticSink &diagnostics,
                           std::uint64_t serial)
{
    QDir().mkpath(configuration.paths.user_data_dir);
    QSaveFile file(accepted_serial_path(configuration));
    const QByteArray text = QByteArray::number(static_cast<qulonglong>(serial)) + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        diagnostics.line("[WARNING]: Could not record the accepted release serial in "
                         + file.fileName() + ": " + file.errorString());
}

// The reasons a versions file is refused; the text names the reason first.
[[noreturn]] void refuse(const std::string &reason)
{
    throw std::runtime_error(reason);
}

// Fetched with the same session and size limit as the versions file. Only the exact bytes
// that were received are checked, before any of them is parsed.
void verify_release_signature(const Configuration &configuration, VeskRequestSession &session,
                              const RequestOptions &options, const std::string &versions_text)
{
    const std::string url = configuration.server.version_signature_url.toStdString();
    const HttpResponse response = session.get(url, options);
    if (response.is_error_status())
        refuse("Release signature missing: " + url + " answered "
               + std::to_string(response.status));
    std::string signature;
    try {
        signature = release::decode_signature_file(response.body);
    } catch (const std::exception &error) {
        refuse(std::string("Release signature invalid: ") + error.what());
    }
    if (!release::verify_ed25519(configuration.server.release_public_key.toStdString(),
                                 versions_text, signature))
        refuse("Release signature invalid: versions.yaml is not signed by this installer's "
               "release key");
}

void say_once_that_nothing_is_verified(DiagnosticSink &diagnostics)
{
    static std::once_flag once;
    std::call_once(once, [&diagnostics] {
        diagnostics.line(
            QStringLiteral("[WARNING]: This installer was built without a release public "
                           "key: the signature of versions.yaml is not verified."));
    });
}

} // namespace

VeskBaseManager::VeskBaseManager(VeskReporter *linker_, EngineFlow flow, Reports reports,
                                 QObject *parent)
    : QObject(parent)
    , linker(linker_)
    , os_name(vesk::os_name(host_os()))
    , configuration_(current_configuration())
    , platform_(platform::create_host_platform())
    , diagnostics_(std::shared_ptr<DiagnosticSink>(&standard_output(), [](DiagnosticSink *) {}))
    , runner_(flow, reports, control_, linker_, this)
{ }

VeskBaseManager::~VeskBaseManager() = default;

void VeskBaseManager::set_target_os(TargetOs os)
{
    target_os_ = os;
    os_name = vesk::os_name(os);
}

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

RunContext VeskBaseManager::run_context()
{
    return {*configuration_, target_os_, *platform_, control_, events(), *diagnostics_, *this};
}

bool VeskBaseManager::start_run(std::function<RunResult()> run, EndLines lines)
{
    return runner_.start([this, run = std::move(run), lines](RunEvents &events) {
        run_events_ = &events;
        const RunResult result = run();
        run_events_ = nullptr;
        const QString &line = result.succeeded() ? lines.succeeded : lines.failed;
        if (!line.isEmpty())
            diagnostics_->line(line);
        return result;
    });
}

std::optional<nlohmann::ordered_json> VeskBaseManager::read_application_config()
{
    return ConfigurationFile(*current_configuration(), standard_output()).read();
}

bool VeskBaseManager::update_application_config(const QString &new_app_version,
                                                const QString &new_model_version,
                                                const QString &new_binaries_version)
{
    return ConfigurationFile(*current_configuration(), standard_output())
        .update_versions(new_app_version, new_model_version, new_binaries_version);
}

std::optional<VersionSection> VeskBaseManager::get_available_versions()
{
    try {
        auto session = create_request_session();
        RequestOptions options;
        const Configuration &settings = configuration();
        options.connect_timeout = std::chrono::seconds(settings.server.timeout_seconds);
        options.read_timeout = std::chrono::seconds(settings.server.timeout_seconds);
        options.stop = cancel_token();
        const HttpResponse response
            = session->get(settings.server.version_file_url.toStdString(), options);
        if (response.is_error_status())
            throw std::runtime_error(std::to_string(response.status) + " error for url "
                                     + response.url);

        const bool verifying = !settings.server.release_public_key.isEmpty();
        if (verifying)
            verify_release_signature(settings, *session, options, response.body);
        else
            say_once_that_nothing_is_verified(diagnostics());

        VersionSection result = read_version_section(response.body, os_name);
        // The document has passed read_version_section's checks (no anchors or aliases, plain
        // data only), so loading it again for its integrity section is safe.
        release::ReleaseIntegrity integrity
            = release::read_release_integrity(YAML::Load(response.body));
        if (verifying) {
            if (!integrity.serial)
                refuse("Release serial missing: the signed versions.yaml has no "
                       + std::string(release::INTEGRITY_KEY) + "/" + release::SERIAL_KEY);
            const std::uint64_t accepted = read_accepted_serial(settings);
            if (*integrity.serial < accepted)
                refuse("Release serial too old: versions.yaml has serial "
                       + std::to_string(*integrity.serial) + ", this machine has accepted serial "
                       + std::to_string(accepted));
            if (*integrity.serial > accepted)
                store_accepted_serial(settings, diagnostics(), *integrity.serial);
        }
        release_integrity_ = std::move(integrity);
        return result;
    } catch (const std::exception &error) {
        diagnostics().line(QStringLiteral("[ERROR]: Error getting the latest version: ")
                           + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace vesk
